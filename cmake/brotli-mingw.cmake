# Brotli's decoder for the Windows cross build, compiled from Debian's source package with the
# cross toolchain. The source is fetched into the build folder at configure time, never committed.
set(brotli_source_root ${CMAKE_BINARY_DIR}/_deps/brotli-source)
file(GLOB brotli_tree LIST_DIRECTORIES true ${brotli_source_root}/brotli-*)
if(NOT brotli_tree)
  file(MAKE_DIRECTORY ${brotli_source_root})
  execute_process(COMMAND apt-get source brotli
                  WORKING_DIRECTORY ${brotli_source_root}
                  RESULT_VARIABLE brotli_fetch OUTPUT_QUIET ERROR_VARIABLE brotli_fetch_error)
  file(GLOB brotli_tree LIST_DIRECTORIES true ${brotli_source_root}/brotli-*)
  if(NOT brotli_fetch EQUAL 0 OR NOT brotli_tree)
    message(FATAL_ERROR "Could not fetch Debian's brotli source package (apt-get source brotli, "
                        "needs a deb-src entry and dpkg-dev): ${brotli_fetch_error}")
  endif()
endif()
list(GET brotli_tree 0 brotli_tree)

file(GLOB brotli_decoder_sources ${brotli_tree}/c/common/*.c ${brotli_tree}/c/dec/*.c)
add_library(ostrelia_brotlidec STATIC ${brotli_decoder_sources})
target_include_directories(ostrelia_brotlidec SYSTEM PUBLIC ${brotli_tree}/c/include)
add_library(ostrelia::brotlidec ALIAS ostrelia_brotlidec)
