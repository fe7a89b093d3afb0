# Page-call round trips: the client's whole path next to WebKit's bare user-message round trip,
# in one sandboxed run (target run_bench_pagecalls; needs the client and Xvfb).
if(TARGET shell_gtk AND TARGET ostrelia_client)
  add_executable(bench_pagecall_client ${CMAKE_CURRENT_SOURCE_DIR}/pagecalls/client_view.cpp)
  target_include_directories(bench_pagecall_client PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pagecalls)
  target_link_libraries(bench_pagecall_client PRIVATE ostrelia_client shell_gtk)
  # The back end loads its web-process extension from the executable's folder.
  set_target_properties(bench_pagecall_client PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
  add_dependencies(bench_pagecall_client ostrelia-webext)
  ostrelia_warnings(bench_pagecall_client)

  pkg_check_modules(BENCH_WEB REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
  pkg_check_modules(BENCH_WEBEXT REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
  add_executable(bench_pagecall_bare ${CMAKE_CURRENT_SOURCE_DIR}/pagecalls/bare_view.cpp)
  target_include_directories(bench_pagecall_bare PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pagecalls)
  target_link_libraries(bench_pagecall_bare PRIVATE PkgConfig::BENCH_WEB)
  ostrelia_warnings(bench_pagecall_bare)
  add_library(bench-bare-webext MODULE ${CMAKE_CURRENT_SOURCE_DIR}/pagecalls/bare_extension.cpp)
  target_link_libraries(bench-bare-webext PRIVATE PkgConfig::BENCH_WEBEXT)
  set_target_properties(bench-bare-webext PROPERTIES PREFIX ""
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/bare-webext)
  ostrelia_warnings(bench-bare-webext)
  add_dependencies(bench_pagecall_bare bench-bare-webext)

  add_custom_target(run_bench_pagecalls
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/pagecalls/run.py
            --client $<TARGET_FILE:bench_pagecall_client>
            --bare $<TARGET_FILE:bench_pagecall_bare>
            --bare-extensions ${CMAKE_BINARY_DIR}/bench/bare-webext
            --work ${CMAKE_BINARY_DIR}/bench/pagecalls-work
    DEPENDS bench_pagecall_client bench_pagecall_bare
    USES_TERMINAL
    COMMENT "Page-call round trips (10,000 refused calls), client and bare WebKit")
endif()
