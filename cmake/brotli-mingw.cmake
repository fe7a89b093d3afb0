# Brotli's decoder for the Windows cross build, compiled from Debian's source package with the
# cross toolchain. The source is fetched into the build folder at configure time, never committed.
include(DebianSource)
debian_source(brotli brotli_tree)

file(GLOB brotli_decoder_sources ${brotli_tree}/c/common/*.c ${brotli_tree}/c/dec/*.c)
add_library(ostrelia_brotlidec STATIC ${brotli_decoder_sources})
target_include_directories(ostrelia_brotlidec SYSTEM PUBLIC ${brotli_tree}/c/include)
add_library(ostrelia::brotlidec ALIAS ostrelia_brotlidec)
