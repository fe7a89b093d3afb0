# libFuzzer target of the local asset server: request paths, brotli streams, policy amendment.
if(TARGET ostrelia_context OR EXISTS ${CMAKE_SOURCE_DIR}/app/context.cmake)
  add_executable(fuzz_local_assets ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_local_assets.cpp)
  target_link_libraries(fuzz_local_assets PRIVATE ostrelia_context)
  target_compile_options(fuzz_local_assets PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_local_assets PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_local_assets PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  ostrelia_warnings(fuzz_local_assets)
endif()
