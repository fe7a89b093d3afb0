# debian_source(PACKAGE OUT_VAR): unpacks Debian's source package PACKAGE into the build folder at
# configure time (once; never committed) and sets OUT_VAR to its source tree. Needs a deb-src entry
# and dpkg-dev, which scripts/install-deps sets up.
function(debian_source package out_var)
  set(root ${CMAKE_BINARY_DIR}/_deps/${package}-source)
  file(GLOB tree LIST_DIRECTORIES true ${root}/${package}-*)
  if(NOT tree)
    file(MAKE_DIRECTORY ${root})
    execute_process(COMMAND apt-get source ${package}
                    WORKING_DIRECTORY ${root}
                    RESULT_VARIABLE fetch OUTPUT_QUIET ERROR_VARIABLE fetch_error)
    file(GLOB tree LIST_DIRECTORIES true ${root}/${package}-*)
    if(NOT fetch EQUAL 0 OR NOT tree)
      message(FATAL_ERROR "Could not fetch Debian's ${package} source package (apt-get source "
                          "${package}, needs a deb-src entry and dpkg-dev; scripts/install-deps "
                          "sets both up): ${fetch_error}")
    endif()
  endif()
  list(GET tree 0 tree)
  set(${out_var} ${tree} PARENT_SCOPE)
endfunction()
