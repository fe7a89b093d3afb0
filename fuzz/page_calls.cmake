# libFuzzer target of the page-call layer: any message text from any caller, through the router
# with the client's own tables and services.
if(TARGET ostrelia_context OR EXISTS ${CMAKE_SOURCE_DIR}/app/context.cmake)
  add_executable(fuzz_page_calls ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_page_calls.cpp)
  target_link_libraries(fuzz_page_calls PRIVATE ostrelia_context)
  target_compile_options(fuzz_page_calls PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_page_calls PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_page_calls PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  ostrelia_warnings(fuzz_page_calls)
endif()
