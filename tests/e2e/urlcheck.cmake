# The urlcheck developers' CLI: parse, pattern (JSON lines) and glob, compared with expected output.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME e2e.urlcheck
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/urlcheck/check_urlcheck.py $<TARGET_FILE:urlcheck>)
set_tests_properties(e2e.urlcheck PROPERTIES LABELS e2e TIMEOUT 120)
