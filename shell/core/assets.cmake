# The asset table decodes its brotli streams; nonces come from the system (bcrypt on Windows).
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
target_link_libraries(shell_core PUBLIC PkgConfig::BROTLIDEC)
if(WIN32)
  target_link_libraries(shell_core PUBLIC bcrypt)
endif()
