# Where an installed client keeps its files (GNU install dirs): the executable in games (the
# FHS's folder of games, where Debian's section games wants it), the web-process extension alone
# in a private folder of the library dir, which the back end finds from the executable's own
# folder by a relative path, so the prefix may change at install time.
# On a multiarch system that folder is always under the architecture's library dir (as a /usr
# prefix gives it): a private module directly under lib/ would make Debian's packager treat it as a
# library of the linker's path and add ldconfig calls.
include_guard(GLOBAL)
include(GNUInstallDirs)
set(webext_libdir ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE AND webext_libdir STREQUAL "lib")
  set(webext_libdir lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(OSTRELIA_INSTALL_WEBEXT_DIR ${webext_libdir}/tolva-ostrelia)
set(OSTRELIA_INSTALL_GAMESDIR games)
file(RELATIVE_PATH OSTRELIA_WEBEXT_FROM_BINDIR ${CMAKE_INSTALL_PREFIX}/${OSTRELIA_INSTALL_GAMESDIR}
     ${CMAKE_INSTALL_PREFIX}/${OSTRELIA_INSTALL_WEBEXT_DIR})
