# The page-API scripts, embedded into shell_core from their JavaScript sources at build time as
# brotli streams (the decoder is linked for the asset table already).
find_program(OSTRELIA_BROTLI brotli REQUIRED)
set(page_api_dir ${CMAKE_CURRENT_SOURCE_DIR}/core/page_api)
set(page_api_cpp ${CMAKE_CURRENT_BINARY_DIR}/page_api_streams.cpp)
add_custom_command(
  OUTPUT ${page_api_cpp}
  COMMAND ${CMAKE_COMMAND} -DCORE=${page_api_dir}/core.js -DOPENER=${page_api_dir}/opener.js
          -DPROCESS=${page_api_dir}/process.js -DBROTLI=${OSTRELIA_BROTLI} -DOUTPUT=${page_api_cpp}
          -P ${page_api_dir}/embed.cmake
  DEPENDS ${page_api_dir}/core.js ${page_api_dir}/opener.js ${page_api_dir}/process.js
          ${page_api_dir}/embed.cmake
  COMMENT "Embedding the page-API scripts"
  VERBATIM)
target_sources(shell_core PRIVATE ${page_api_cpp})
