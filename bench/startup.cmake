# Start-up benchmark (not part of ctest): time to the game URL's GET and memory of the process
# tree for the client and for MiniBrowser, surf and Chromium in app mode, in the e2e sandbox.
if(TARGET tolva-ostrelia)
  add_custom_target(bench_startup
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/startup.py
            --client $<TARGET_FILE:tolva-ostrelia> --runs 7
            --work ${CMAKE_BINARY_DIR}/bench/startup-work
    DEPENDS tolva-ostrelia
    USES_TERMINAL
    COMMENT "Start-up benchmark: tolva-ostrelia, MiniBrowser, surf, chromium --app")
endif()
