# debian_source(PACKAGE OUT_VAR): unpacks Debian's source package PACKAGE into the build folder at
# configure time (once; never committed) and sets OUT_VAR to its source tree. Needs a deb-src entry
# and dpkg-dev, which scripts/install-deps sets up.
#
# The versions that the package index lists are tried newest first: a mirror may index a suite's
# sources (the security suite, say) without serving their files, and then the next version that
# it does serve is taken, with a warning naming the one that could not be had.
function(debian_source package out_var)
  set(root ${CMAKE_BINARY_DIR}/_deps/${package}-source)
  file(GLOB tree LIST_DIRECTORIES true ${root}/${package}-*)
  if(NOT tree)
    debian_source_versions(${package} versions)
    set(errors "no source version indexed")
    if(versions)
      set(errors "")
    endif()
    foreach(version IN LISTS versions)
      file(REMOVE_RECURSE ${root})
      file(MAKE_DIRECTORY ${root})
      execute_process(COMMAND apt-get source --only-source ${package}=${version}
                      WORKING_DIRECTORY ${root}
                      RESULT_VARIABLE fetch OUTPUT_QUIET ERROR_VARIABLE fetch_error)
      file(GLOB tree LIST_DIRECTORIES true ${root}/${package}-*)
      if(fetch EQUAL 0 AND tree)
        if(errors)
          message(WARNING "Debian's ${package} source package: took ${version}, since a newer "
                          "version is indexed but not served: ${errors}")
        endif()
        break()
      endif()
      set(tree "")
      string(APPEND errors "${package}=${version}: ${fetch_error}")
    endforeach()
    if(NOT tree)
      message(FATAL_ERROR "Could not fetch Debian's ${package} source package (apt-get source "
                          "${package}, needs a deb-src entry and dpkg-dev; scripts/install-deps "
                          "sets both up): ${errors}")
    endif()
  endif()
  list(GET tree 0 tree)
  set(${out_var} ${tree} PARENT_SCOPE)
endfunction()

# The source versions of PACKAGE that the package index lists, newest first.
function(debian_source_versions package out_var)
  execute_process(COMMAND apt-cache showsrc --only-source ${package}
                  OUTPUT_VARIABLE records ERROR_QUIET)
  string(REGEX MATCHALL "\nVersion: [^\n]+" lines "\n${records}")
  set(versions "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "\nVersion: " "" version "${line}")
    set(position 0)
    foreach(known IN LISTS versions)
      execute_process(COMMAND dpkg --compare-versions ${version} gt ${known}
                      RESULT_VARIABLE older)
      if(older EQUAL 0)
        break()
      endif()
      math(EXPR position "${position} + 1")
    endforeach()
    list(LENGTH versions count)
    if(position EQUAL count)
      list(APPEND versions ${version})
    else()
      list(INSERT versions ${position} ${version})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES versions)
  set(${out_var} ${versions} PARENT_SCOPE)
endfunction()
