# libFuzzer targets of weburl: URL parsing, URL Pattern construction and exec, label glob.
# -fsanitize=fuzzer goes on the targets only; the libraries keep the preset's sanitizers.
foreach(name url_parse url_pattern glob)
  add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_${name}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE weburl)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  ostrelia_warnings(fuzz_${name})
endforeach()
