# The URL parser's IDNA back end: libidn2 on Linux, the system's IdnToAscii (normaliz) on Windows.
if(WIN32)
  target_link_libraries(weburl PUBLIC normaliz)
else()
  pkg_check_modules(LIBIDN2 REQUIRED IMPORTED_TARGET libidn2)
  target_link_libraries(weburl PRIVATE PkgConfig::LIBIDN2)
endif()
