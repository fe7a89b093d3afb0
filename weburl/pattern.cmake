# URL Pattern regular expressions run on RE2 (linear time). On Linux it is Debian's libre2-dev;
# the Windows cross build compiles Debian's source package with the same toolchain (cmake/re2-mingw.cmake).
if(CMAKE_CROSSCOMPILING AND WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/re2-mingw.cmake)
  target_link_libraries(weburl PUBLIC ostrelia::re2)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
  target_link_libraries(weburl PUBLIC PkgConfig::RE2)
endif()
