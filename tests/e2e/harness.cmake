# The end-to-end harness, proved by its own self-test with WebKitGTK's MiniBrowser.
include(${CMAKE_CURRENT_LIST_DIR}/support/e2e_settings.cmake)

add_test(NAME e2e.harness
  COMMAND ${OSTRELIA_E2E_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/harness/selftest.py
          --work ${OSTRELIA_E2E_WORK}/harness --artifacts ${OSTRELIA_E2E_ARTIFACTS})
set_tests_properties(e2e.harness PROPERTIES LABELS e2e TIMEOUT 120)

