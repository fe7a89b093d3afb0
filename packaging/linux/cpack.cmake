# CPack: a .deb (dependencies from dpkg-shlibdeps) and an .rpm (rpmbuild, with its automatic
# library requirements), written to <build>/packages. Before each is packed, the staged executable
# gets the package's kind in its marker (stamp_kind.cmake).
set(CPACK_PACKAGE_NAME tolva-ostrelia)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR tolva)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client natif d'Tolva Marvolen : Ostrelia")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Le client de bureau de Tolva Marvolen : Ostrelia ouvre le jeu dans une\n"
       "fenêtre à lui et y garde le joueur ; les autres liens s'ouvrent dans le\n"
       "navigateur du système.")
set(CPACK_PACKAGE_CONTACT "tolva <ostrelia@tolva.fr>")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB RPM)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/stamp_kind.cmake)
set(CPACK_OSTRELIA_PACKAGE_KIND_TOOL ${OSTRELIA_PACKAGE_KIND_TOOL})
set(CPACK_OSTRELIA_EXECUTABLE ${CMAKE_INSTALL_BINDIR}/tolva-ostrelia)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# "games" would want the executable in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_GROUP Amusements/Games)
set(CPACK_RPM_PACKAGE_LICENSE "none")
# Folders of the file system that the system's own packages own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/applications /usr/share/metainfo /usr/share/icons /usr/share/icons/hicolor)
foreach(size 16x16 24x24 32x32 48x48 64x64 128x128 128x128@2 256x256 scalable)
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
       /usr/share/icons/hicolor/${size} /usr/share/icons/hicolor/${size}/apps)
endforeach()

include(CPack)
