# End-to-end tests of the real client binary: one ctest test per tests/e2e/client/test_*.py.
# Without the client target the suite must not pass silently: a test stands in for it and fails.
include(${CMAKE_CURRENT_LIST_DIR}/support/e2e_settings.cmake)
file(GLOB e2e_client_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/client/test_*.py)
list(SORT e2e_client_tests)

if(NOT TARGET tolva-ostrelia)
  add_test(NAME e2e.client.missing
    COMMAND ${CMAKE_COMMAND}
            "-DWHY=the tolva-ostrelia target does not exist: the client's end-to-end tests cannot run"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/support/fail.cmake)
  set_tests_properties(e2e.client.missing PROPERTIES LABELS e2e)
  return()
endif()

# Test-only helpers of the start-up failure tests: a preloaded library that refuses threads with
# an 8 MiB stack, and the client run for a game host given on its command line.
add_library(e2e_refuse_big_thread MODULE ${CMAKE_CURRENT_LIST_DIR}/support/refuse_big_thread.c)
target_link_libraries(e2e_refuse_big_thread PRIVATE ${CMAKE_DL_LIBS})
ostrelia_warnings(e2e_refuse_big_thread)
add_executable(e2e_client_for_host ${CMAKE_CURRENT_LIST_DIR}/support/client_for_host.cpp)
target_link_libraries(e2e_client_for_host PRIVATE ostrelia_client shell_gtk)
ostrelia_warnings(e2e_client_for_host)
if(TARGET ostrelia-webext)
  # The client loads its web-process extension from its own folder.
  add_dependencies(e2e_client_for_host ostrelia-webext)
  add_custom_command(TARGET e2e_client_for_host POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:ostrelia-webext>
            $<TARGET_FILE_DIR:e2e_client_for_host>/$<TARGET_FILE_NAME:ostrelia-webext>)
endif()

foreach(test_file IN LISTS e2e_client_tests)
  get_filename_component(test_name ${test_file} NAME_WE)
  string(REGEX REPLACE "^test_" "" test_name ${test_name})
  add_test(NAME e2e.client.${test_name}
    COMMAND ${OSTRELIA_E2E_PYTHON} ${test_file}
            --client $<TARGET_FILE:tolva-ostrelia>
            --work ${OSTRELIA_E2E_WORK}/client-${test_name}
            --artifacts ${OSTRELIA_E2E_ARTIFACTS})
  set_tests_properties(e2e.client.${test_name} PROPERTIES LABELS e2e TIMEOUT 300
    ENVIRONMENT "TOLVA_E2E_REFUSE_BIG_THREAD=$<TARGET_FILE:e2e_refuse_big_thread>;TOLVA_E2E_CLIENT_FOR_HOST=$<TARGET_FILE:e2e_client_for_host>")
endforeach()
