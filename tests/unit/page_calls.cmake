# The page-call layer: router, process and opener services, page-API scripts.
ostrelia_unit_test(page_calls_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_call_router_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/page_services_test.cpp
  LIBS shell_core)
