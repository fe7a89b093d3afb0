# cmake --install: the executable in games, its web-process extension alone in the package's private
# library folder (found from the executable, see InstallLayout), the desktop entry, the emblem in
# the hicolor theme at every committed size and as SVG, the AppStream metainfo, the manual page.
install(TARGETS tolva-ostrelia RUNTIME DESTINATION ${OSTRELIA_INSTALL_GAMESDIR})
install(TARGETS ostrelia-webext LIBRARY DESTINATION ${OSTRELIA_INSTALL_WEBEXT_DIR})

set(app_id fr.tolva.ostrelia)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${app_id}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${app_id}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Debian's documentation folder of the package: its copyright and its changelog, compressed as
# Debian packages ship it.
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
execute_process(COMMAND gzip -9 --no-name --stdout ${CMAKE_CURRENT_LIST_DIR}/changelog
                OUTPUT_FILE ${changelog_gz} COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/tolva-ostrelia)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${changelog_gz} DESTINATION ${docdir})
# The manual page, tolva-ostrelia(6), compressed likewise.
set(manpage_gz ${CMAKE_CURRENT_BINARY_DIR}/tolva-ostrelia.6.gz)
execute_process(COMMAND gzip -9 --no-name --stdout ${CMAKE_CURRENT_LIST_DIR}/tolva-ostrelia.6
                OUTPUT_FILE ${manpage_gz} COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/tolva-ostrelia.6)
install(FILES ${manpage_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(icons ${PROJECT_SOURCE_DIR}/app/icons)
set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(entry "16x16:group/16x16.png" "24x24:group/24x24.png" "32x32:32x32.png"
              "48x48:group/48x48.png" "64x64:group/64x64.png" "128x128:128x128.png"
              "256x256:group/256x256.png" "128x128@2:128x128@2x.png")
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 size)
  list(GET entry 1 image)
  install(FILES ${icons}/${image} DESTINATION ${hicolor}/${size}/apps RENAME ${app_id}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/dist/icon.svg DESTINATION ${hicolor}/scalable/apps
        RENAME ${app_id}.svg)
