# cmake -DSOURCE_DIR=... -DCLANG_FORMAT=... -P check_format.cmake
# Fails, naming the files, when a C or C++ source of the tree differs from what clang-format
# makes of it with the repository's .clang-format. `clang-format -i FILE` mends one.
set(folders app bench fuzz shell tests tools weburl)
set(sources "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h
                          ${SOURCE_DIR}/${folder}/*.c)
  list(APPEND sources ${found})
endforeach()
list(SORT sources)

set(drifted "")
foreach(source IN LISTS sources)
  execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${source}
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(NOT result EQUAL 0)
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
    list(APPEND drifted ${shown})
  endif()
endforeach()

list(LENGTH sources checked)
if(drifted)
  list(JOIN drifted "\n  " text)
  message(FATAL_ERROR "not formatted as .clang-format says (clang-format -i FILE):\n  ${text}")
endif()
message(STATUS "format: ${checked} files as .clang-format says")
