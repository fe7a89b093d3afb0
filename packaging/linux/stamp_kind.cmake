# Run by CPack after it staged the files of one package and before it packs them: writes the
# package's kind into the staged executable's packaging-kind marker.
set(kinds_DEB deb)
set(kinds_RPM rpm)
set(kind ${kinds_${CPACK_GENERATOR}})
if(NOT kind)
  message(FATAL_ERROR "no packaging kind for the CPack generator ${CPACK_GENERATOR}")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/${CPACK_OSTRELIA_EXECUTABLE}")
list(LENGTH staged count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "package-kind: expected one staged ${CPACK_OSTRELIA_EXECUTABLE}, found: ${staged}")
endif()
execute_process(COMMAND ${CPACK_OSTRELIA_PACKAGE_KIND_TOOL} ${staged} ${kind}
                COMMAND_ERROR_IS_FATAL ANY)
