# Where an installed client keeps its files (GNU install dirs): the executable in bin, the
# web-process extension alone in a private folder of the library dir, which the back end finds
# from the executable's own folder by a relative path, so the prefix may change at install time.
include_guard(GLOBAL)
include(GNUInstallDirs)
set(OSTRELIA_INSTALL_WEBEXT_DIR ${CMAKE_INSTALL_LIBDIR}/tolva-ostrelia)
file(RELATIVE_PATH OSTRELIA_WEBEXT_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${OSTRELIA_INSTALL_WEBEXT_DIR})
