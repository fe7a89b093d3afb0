# RE2 for the Windows cross build, compiled from Debian's source package with the cross toolchain.
# The source is fetched into the build folder at configure time, never committed.
include(DebianSource)
debian_source(re2 re2_tree)

# RE2 without stream code where nothing streams (see the patch's own note). A stamp in the tree
# names the patch applied; a tree patched by another version of it is fetched afresh.
set(re2_patch ${CMAKE_CURRENT_LIST_DIR}/re2-without-stream-code.patch)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${re2_patch})
file(MD5 ${re2_patch} re2_patch_hash)
set(re2_patched_with "")
if(EXISTS ${re2_tree}/.ostrelia-patch)
  file(READ ${re2_tree}/.ostrelia-patch re2_patched_with)
endif()
if(NOT re2_patched_with STREQUAL re2_patch_hash)
  if(re2_patched_with)
    file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/_deps/re2-source)
    debian_source(re2 re2_tree)
  endif()
  execute_process(COMMAND patch -p1 --forward --input ${re2_patch}
                  WORKING_DIRECTORY ${re2_tree}
                  RESULT_VARIABLE re2_patch_result OUTPUT_VARIABLE re2_patch_output
                  ERROR_VARIABLE re2_patch_output)
  if(NOT re2_patch_result EQUAL 0)
    message(FATAL_ERROR "Could not apply ${re2_patch} to RE2's source: ${re2_patch_output}")
  endif()
  file(WRITE ${re2_tree}/.ostrelia-patch ${re2_patch_hash})
endif()

# Debian's source ships without the generated Unicode tables; make them as its build does, from
# the unicode-data package.
foreach(table perl_groups unicode_casefold unicode_groups)
  if(NOT EXISTS ${re2_tree}/re2/${table}.cc)
    if(table STREQUAL perl_groups)
      set(re2_generator perl ${re2_tree}/re2/make_perl_groups.pl)
    else()
      set(re2_generator python3 ${re2_tree}/re2/make_${table}.py)
    endif()
    execute_process(COMMAND ${re2_generator}
                    WORKING_DIRECTORY ${re2_tree}/re2
                    OUTPUT_FILE ${re2_tree}/re2/${table}.cc.new
                    RESULT_VARIABLE re2_generate ERROR_VARIABLE re2_generate_error)
    if(NOT re2_generate EQUAL 0)
      message(FATAL_ERROR "Could not generate RE2's ${table}.cc (needs perl, python3, python3-six "
                          "and unicode-data): ${re2_generate_error}")
    endif()
    file(RENAME ${re2_tree}/re2/${table}.cc.new ${re2_tree}/re2/${table}.cc)
  endif()
endforeach()

# The library's own sources, as its CMakeLists.txt lists them (no tests, no benchmarks).
set(re2_sources)
foreach(name bitstate compile dfa filtered_re2 mimics_pcre nfa onepass parse perl_groups prefilter
             prefilter_tree prog re2 regexp set simplify stringpiece tostring unicode_casefold
             unicode_groups)
  list(APPEND re2_sources ${re2_tree}/re2/${name}.cc)
endforeach()
list(APPEND re2_sources ${re2_tree}/util/rune.cc ${re2_tree}/util/strutil.cc)
add_library(ostrelia_re2 STATIC ${re2_sources})
target_include_directories(ostrelia_re2 SYSTEM PUBLIC ${re2_tree})
target_compile_definitions(ostrelia_re2 PRIVATE NOMINMAX UNICODE _UNICODE)
target_compile_options(ostrelia_re2 PRIVATE -w)
add_library(ostrelia::re2 ALIAS ostrelia_re2)
