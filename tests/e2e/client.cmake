# End-to-end tests of the real client binary: one ctest test per tests/e2e/client/test_*.py.
# Without the client target the suite must not pass silently: a test stands in for it and fails.
include(${CMAKE_CURRENT_LIST_DIR}/support/e2e_settings.cmake)
file(GLOB e2e_client_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/client/test_*.py)
list(SORT e2e_client_tests)

if(TARGET tolva-ostrelia)
  foreach(test_file IN LISTS e2e_client_tests)
    get_filename_component(test_name ${test_file} NAME_WE)
    string(REGEX REPLACE "^test_" "" test_name ${test_name})
    add_test(NAME e2e.client.${test_name}
      COMMAND ${OSTRELIA_E2E_PYTHON} ${test_file}
              --client $<TARGET_FILE:tolva-ostrelia>
              --work ${OSTRELIA_E2E_WORK}/client-${test_name}
              --artifacts ${OSTRELIA_E2E_ARTIFACTS})
    set_tests_properties(e2e.client.${test_name} PROPERTIES LABELS e2e TIMEOUT 300)
  endforeach()
else()
  add_test(NAME e2e.client.missing
    COMMAND ${CMAKE_COMMAND}
            "-DWHY=the tolva-ostrelia target does not exist: the client's end-to-end tests cannot run"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/support/fail.cmake)
  set_tests_properties(e2e.client.missing PROPERTIES LABELS e2e)
endif()
