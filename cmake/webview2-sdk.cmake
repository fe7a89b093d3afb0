# Microsoft's WebView2 SDK for the Windows cross build: the NuGet package Microsoft.Web.WebView2,
# restored at configure time by the machine's dotnet client into the build folder, never
# committed. Defines the interface target ostrelia::webview2_sdk (its headers, as system headers,
# and a shim for the header name the SDK expects) and WEBVIEW2_LOADER_DLL, the package's x64
# loader that is installed beside each executable that uses it.
set(WEBVIEW2_SDK_VERSION 1.0.3719.77)
set(webview2_root ${CMAKE_BINARY_DIR}/nuget)
set(webview2_package ${webview2_root}/microsoft.web.webview2/${WEBVIEW2_SDK_VERSION})

if(NOT EXISTS ${webview2_package}/build/native/include/WebView2.h)
  find_program(DOTNET_EXECUTABLE dotnet)
  if(NOT DOTNET_EXECUTABLE)
    message(FATAL_ERROR "The Windows build needs Microsoft's WebView2 SDK, the NuGet package "
                        "Microsoft.Web.WebView2 ${WEBVIEW2_SDK_VERSION}, which it restores with the "
                        "`dotnet` client (the .NET SDK). `dotnet` is not on PATH, and Debian does "
                        "not package it (scripts/install-deps cannot install it): install the .NET "
                        "SDK, 6.0 or newer, from Microsoft's packages or its dotnet-install "
                        "script, then configure again.")
  endif()
  # A project that only names the package: restoring it fetches the package into our folder.
  set(restore_project ${CMAKE_BINARY_DIR}/webview2-restore)
  file(WRITE ${restore_project}/restore.csproj
"<Project Sdk=\"Microsoft.NET.Sdk\">
  <PropertyGroup><TargetFramework>netstandard2.0</TargetFramework></PropertyGroup>
  <ItemGroup>
    <PackageReference Include=\"Microsoft.Web.WebView2\" Version=\"[${WEBVIEW2_SDK_VERSION}]\" />
  </ItemGroup>
</Project>
")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
            DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 DOTNET_CLI_HOME=${restore_project}/home
            ${DOTNET_EXECUTABLE} restore ${restore_project}/restore.csproj --packages ${webview2_root}
    RESULT_VARIABLE restore_result OUTPUT_VARIABLE restore_output ERROR_VARIABLE restore_output)
  if(NOT restore_result EQUAL 0 OR NOT EXISTS ${webview2_package}/build/native/include/WebView2.h)
    message(FATAL_ERROR "Could not restore the NuGet package Microsoft.Web.WebView2 "
                        "${WEBVIEW2_SDK_VERSION} with dotnet:\n${restore_output}")
  endif()
endif()

# WebView2.h includes <EventToken.h>; mingw-w64 ships it as eventtoken.h, and case matters here.
set(webview2_shim ${CMAKE_BINARY_DIR}/webview2-shim)
file(WRITE ${webview2_shim}/EventToken.h.new "#include <eventtoken.h>\n")
file(COPY_FILE ${webview2_shim}/EventToken.h.new ${webview2_shim}/EventToken.h ONLY_IF_DIFFERENT)

add_library(ostrelia_webview2_sdk INTERFACE)
target_include_directories(ostrelia_webview2_sdk SYSTEM INTERFACE
  ${webview2_package}/build/native/include ${webview2_shim})
target_link_libraries(ostrelia_webview2_sdk INTERFACE uuid ole32 oleaut32)
add_library(ostrelia::webview2_sdk ALIAS ostrelia_webview2_sdk)
set(WEBVIEW2_LOADER_DLL ${webview2_package}/build/native/x64/WebView2Loader.dll CACHE INTERNAL "Microsoft's x64 WebView2Loader.dll")
set(WEBVIEW2_SDK_INCLUDE ${webview2_package}/build/native/include)
