# The client's built-in context: permissions, asset table, local asset server, icons, GAME_HOST.
pkg_check_modules(CONTEXT_TEST_DEPS REQUIRED IMPORTED_TARGET libbrotlienc libcrypto libpng)
file(GLOB context_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/context/*_test.cpp)
ostrelia_unit_test(context_tests
  SOURCES ${context_test_sources}
  LIBS ostrelia_context PkgConfig::CONTEXT_TEST_DEPS)
target_compile_definitions(context_tests PRIVATE
  SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  CONTENT_FOLDER="${CMAKE_BINARY_DIR}/app/dist")

# A GAME_HOST that is not in parsed form stops the configure with a clear message.
add_test(NAME context_game_host_check
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/game_host_check -DGENERATOR=${CMAKE_GENERATOR}
          -P ${CMAKE_CURRENT_LIST_DIR}/context/game_host_check.cmake)
set_tests_properties(context_game_host_check PROPERTIES LABELS unit TIMEOUT 300)
