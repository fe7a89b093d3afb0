# CPack: a .deb (dependencies from dpkg-shlibdeps) and an .rpm (rpmbuild, with its automatic
# library requirements), written to <build>/packages. Before each is packed, the staged executable
# gets the package's kind in its marker (stamp_kind.cmake).
set(CPACK_PACKAGE_NAME tolva-ostrelia)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR tolva)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client natif de Tolva Marvolen : Ostrelia")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Le client de bureau de Tolva Marvolen : Ostrelia ouvre le jeu dans sa\n"
       "propre fenêtre et y garde le joueur ; les liens vers d'autres sites\n"
       "s'ouvrent dans le navigateur du système.")
set(CPACK_PACKAGE_CONTACT "tolva <ostrelia@tolva.fr>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://ostrelia.tolva.fr/")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB RPM)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/stamp_kind.cmake)
set(CPACK_OSTRELIA_PACKAGE_KIND_TOOL ${OSTRELIA_PACKAGE_KIND_TOOL})
set(CPACK_OSTRELIA_EXECUTABLE ${OSTRELIA_INSTALL_GAMESDIR}/tolva-ostrelia)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The web-process extension is a private module, not a library of the linker's path: no
# shlibs file and no ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_GROUP Amusements/Games)
set(CPACK_RPM_PACKAGE_LICENSE "none")
set(CPACK_RPM_PACKAGE_URL ${CPACK_PACKAGE_HOMEPAGE_URL})
set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_LIST_DIR}/rpm-changelog)
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_PACKAGE_CONTACT}")
# Folders of the file system that the system's own packages own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/games /usr/share/applications /usr/share/metainfo /usr/share/icons
    /usr/share/icons/hicolor /usr/share/man /usr/share/man/man6)
foreach(size 16x16 24x24 32x32 48x48 64x64 128x128 128x128@2 256x256 scalable)
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
       /usr/share/icons/hicolor/${size} /usr/share/icons/hicolor/${size}/apps)
endforeach()

include(CPack)
