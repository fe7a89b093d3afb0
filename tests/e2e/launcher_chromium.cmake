# The launcher page in Chromium's engine, served as our local asset server serves it.
if(TARGET assetcheck)  # a missing chromium fails the test: it is a listed dependency
  add_test(NAME launcher_chromium
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/launcher_chromium.py
            --assetcheck $<TARGET_FILE:assetcheck>
            --out ${CMAKE_CURRENT_BINARY_DIR}/launcher_chromium)
  set_tests_properties(launcher_chromium PROPERTIES LABELS e2e TIMEOUT 180)
endif()
