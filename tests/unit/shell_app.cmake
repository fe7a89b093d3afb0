# The platform's portable core (placement, navigation decisions, caller origin, application
# description) and the client's policy and start-up pieces.
ostrelia_unit_test(shell_app_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_placement_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/shell_navigation_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/shell_app_test.cpp
  LIBS shell_core)
if(TARGET ostrelia_client)
  ostrelia_unit_test(client_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/allow_navigation_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/client_startup_test.cpp
    LIBS ostrelia_client)
endif()
