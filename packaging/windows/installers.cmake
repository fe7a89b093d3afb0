# The Windows installers around the cross-built client, each with its own stripped copy of the
# executable whose packaging-kind marker names it: NSIS (makensis) and MSI (wixl), in the current
# binary folder. Included by the main build (the client target) and by this folder's own project,
# with which the installers' tests build their own installers around an already built client.
# In: OSTRELIA_INSTALLER_CLIENT (the client's path), OSTRELIA_INSTALLER_CLIENT_DEPENDS (what
# builds it), WEBVIEW2_LOADER_DLL, OSTRELIA_PACKAGE_KIND_TOOL, PROJECT_VERSION.
find_program(OSTRELIA_MAKENSIS makensis REQUIRED)
find_program(OSTRELIA_WIXL wixl REQUIRED)
set(OSTRELIA_TEST_SIGNING_ROOT "" CACHE FILEPATH
    "Tests only: a PEM certificate that the installers' runtime step trusts in place of Microsoft's roots (empty: Microsoft's roots and nothing else)")
set(installers ${CMAKE_CURRENT_BINARY_DIR})
set(nsis_setup ${installers}/tolva-ostrelia_${PROJECT_VERSION}_x64-setup.exe)
set(msi_setup ${installers}/tolva-ostrelia_${PROJECT_VERSION}_x64.msi)
set(emblem ${CMAKE_CURRENT_LIST_DIR}/../../app/icons/icon.ico)
set(side_picture ${CMAKE_CURRENT_LIST_DIR}/../../app/icons/installer-side.bmp)

# Microsoft's loader is shipped as Microsoft signed it: stripping would break its signature.
foreach(kind nsis msi)
  add_custom_command(OUTPUT ${installers}/${kind}/tolva-ostrelia.exe ${installers}/${kind}/WebView2Loader.dll
    COMMAND ${CMAKE_COMMAND} -E make_directory ${installers}/${kind}
    COMMAND ${CMAKE_COMMAND} -E copy ${OSTRELIA_INSTALLER_CLIENT} ${WEBVIEW2_LOADER_DLL} ${installers}/${kind}
    COMMAND ${CMAKE_STRIP} --strip-all ${installers}/${kind}/tolva-ostrelia.exe
    COMMAND ${OSTRELIA_PACKAGE_KIND_TOOL} ${installers}/${kind}/tolva-ostrelia.exe ${kind}
    DEPENDS ${OSTRELIA_INSTALLER_CLIENT_DEPENDS} ${WEBVIEW2_LOADER_DLL} ${OSTRELIA_PACKAGE_KIND_TOOL}
    COMMENT "The client for the ${kind} installer"
    VERBATIM)
endforeach()

# The runtime step of both installers: the MSI's custom action, the NSIS installer's System call.
add_library(runtime-setup MODULE ${CMAKE_CURRENT_LIST_DIR}/runtime_setup.c)
target_link_libraries(runtime-setup PRIVATE msi urlmon wintrust crypt32 bcrypt advapi32)
target_link_options(runtime-setup PRIVATE -static-libgcc -s)
set_target_properties(runtime-setup PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${installers}/msi)
if(COMMAND ostrelia_warnings)
  ostrelia_warnings(runtime-setup)
endif()
if(OSTRELIA_TEST_SIGNING_ROOT)
  # The root's DER bytes as a C array, for the tests' own installers.
  set(root_der ${installers}/test_signing_root.der)
  execute_process(COMMAND openssl x509 -in ${OSTRELIA_TEST_SIGNING_ROOT} -outform DER
                          -out ${root_der} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${root_der} root_hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," root_bytes "${root_hex}")
  file(WRITE ${installers}/test_signing_root.h
       "static const unsigned char TEST_SIGNING_ROOT[] = {${root_bytes}};\n")
  target_compile_definitions(runtime-setup PRIVATE OSTRELIA_TEST_SIGNING_ROOT)
  target_include_directories(runtime-setup PRIVATE ${installers})
  message(STATUS "Installers: the runtime step trusts the test root ${OSTRELIA_TEST_SIGNING_ROOT} in place of Microsoft's")
endif()

set(nsis_sources ${CMAKE_CURRENT_LIST_DIR}/installer.nsi ${CMAKE_CURRENT_LIST_DIR}/runtime.nsh)
add_custom_command(OUTPUT ${nsis_setup}
  COMMAND ${OSTRELIA_MAKENSIS} -V2 -NOCD "-X!addincludedir ${CMAKE_CURRENT_LIST_DIR}"
          -DEXE=${installers}/nsis/tolva-ostrelia.exe -DLOADER=${installers}/nsis/WebView2Loader.dll
          -DRUNTIME_SETUP=$<TARGET_FILE:runtime-setup> -DICON=${emblem} -DSIDE=${side_picture}
          -DVERSION=${PROJECT_VERSION} -DOUTFILE=${nsis_setup} ${CMAKE_CURRENT_LIST_DIR}/installer.nsi
  DEPENDS ${installers}/nsis/tolva-ostrelia.exe ${installers}/nsis/WebView2Loader.dll
          runtime-setup ${nsis_sources} ${emblem} ${side_picture}
  COMMENT "NSIS installer"
  VERBATIM)

# wixl takes source files relative to its working folder.
add_custom_command(OUTPUT ${msi_setup}
  COMMAND ${CMAKE_COMMAND} -E copy ${emblem} ${installers}/msi/emblem.ico
  COMMAND ${OSTRELIA_WIXL} -a x64 -D Exe=tolva-ostrelia.exe -D Loader=WebView2Loader.dll
          -D Icon=emblem.ico -D Version=${PROJECT_VERSION}
          -o ${msi_setup} ${CMAKE_CURRENT_LIST_DIR}/installer.wxs
  WORKING_DIRECTORY ${installers}/msi
  DEPENDS ${installers}/msi/tolva-ostrelia.exe ${installers}/msi/WebView2Loader.dll
          runtime-setup ${CMAKE_CURRENT_LIST_DIR}/installer.wxs ${emblem}
  COMMENT "MSI installer"
  VERBATIM)

add_custom_target(installers ALL DEPENDS ${nsis_setup} ${msi_setup})
