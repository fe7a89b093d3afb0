# Linux optimised builds (what the packages carry): fortified C library calls and immediate binding
# with read-only relocations, as distributions build their programs. Not in debug builds, where the
# C library's fortification needs an optimiser and the sanitizers replace it.
include_guard(GLOBAL)
if(NOT WIN32 AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
