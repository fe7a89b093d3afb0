# The Windows installers around the cross-built client, each with its own copy of the executable
# whose packaging-kind marker names it: NSIS (makensis) and MSI (wixl), in <build>/packaging.
find_program(OSTRELIA_MAKENSIS makensis REQUIRED)
find_program(OSTRELIA_WIXL wixl REQUIRED)
set(installers ${CMAKE_CURRENT_BINARY_DIR})
set(nsis_setup ${installers}/tolva-ostrelia_${PROJECT_VERSION}_x64-setup.exe)
set(msi_setup ${installers}/tolva-ostrelia_${PROJECT_VERSION}_x64.msi)

foreach(kind nsis msi)
  add_custom_command(OUTPUT ${installers}/${kind}/tolva-ostrelia.exe ${installers}/${kind}/WebView2Loader.dll
    COMMAND ${CMAKE_COMMAND} -E make_directory ${installers}/${kind}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tolva-ostrelia> ${WEBVIEW2_LOADER_DLL} ${installers}/${kind}
    COMMAND ${OSTRELIA_PACKAGE_KIND_TOOL} ${installers}/${kind}/tolva-ostrelia.exe ${kind}
    DEPENDS tolva-ostrelia ${WEBVIEW2_LOADER_DLL} ${OSTRELIA_PACKAGE_KIND_TOOL}
    COMMENT "The client for the ${kind} installer"
    VERBATIM)
endforeach()

set(nsis_sources ${CMAKE_CURRENT_LIST_DIR}/installer.nsi ${CMAKE_CURRENT_LIST_DIR}/runtime.nsh)
add_custom_command(OUTPUT ${nsis_setup}
  COMMAND ${OSTRELIA_MAKENSIS} -V2 -NOCD "-X!addincludedir ${CMAKE_CURRENT_LIST_DIR}"
          -DEXE=${installers}/nsis/tolva-ostrelia.exe -DLOADER=${installers}/nsis/WebView2Loader.dll
          -DOUTFILE=${nsis_setup} ${CMAKE_CURRENT_LIST_DIR}/installer.nsi
  DEPENDS ${installers}/nsis/tolva-ostrelia.exe ${installers}/nsis/WebView2Loader.dll ${nsis_sources}
  COMMENT "NSIS installer"
  VERBATIM)

# The MSI's runtime step, run as its custom action (the NSIS installer does the same in its script).
add_library(runtime-setup MODULE ${CMAKE_CURRENT_LIST_DIR}/runtime_setup.c)
target_link_libraries(runtime-setup PRIVATE msi urlmon wintrust crypt32)
target_link_options(runtime-setup PRIVATE -static-libgcc)
set_target_properties(runtime-setup PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${installers}/msi)
ostrelia_warnings(runtime-setup)

# wixl takes source files relative to its working folder.
add_custom_command(OUTPUT ${msi_setup}
  COMMAND ${OSTRELIA_WIXL} -a x64 -D Exe=tolva-ostrelia.exe -D Loader=WebView2Loader.dll
          -o ${msi_setup} ${CMAKE_CURRENT_LIST_DIR}/installer.wxs
  WORKING_DIRECTORY ${installers}/msi
  DEPENDS ${installers}/msi/tolva-ostrelia.exe ${installers}/msi/WebView2Loader.dll
          runtime-setup ${CMAKE_CURRENT_LIST_DIR}/installer.wxs
  COMMENT "MSI installer"
  VERBATIM)

add_custom_target(installers ALL DEPENDS ${nsis_setup} ${msi_setup})
