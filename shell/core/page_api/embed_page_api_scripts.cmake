# Writes OUTPUT, a C++ file that defines shell::page_api_streams() from the scripts CORE, OPENER,
# PROCESS and BOOKKEEPING, each stored as a brotli stream made with the BROTLI program. Run with cmake -P at
# build time.
set(body "")
foreach(name CORE OPENER PROCESS BOOKKEEPING)
  set(stream "${OUTPUT}.${name}.br")
  execute_process(COMMAND "${BROTLI}" --best --force --output=${stream} "${${name}}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${BROTLI} could not compress ${${name}}")
  endif()
  # The stream must give back the script exactly.
  execute_process(COMMAND "${BROTLI}" --decompress --stdout "${stream}"
                  OUTPUT_VARIABLE decoded RESULT_VARIABLE failed)
  file(READ "${${name}}" text)
  if(failed OR NOT decoded STREQUAL text)
    message(FATAL_ERROR "${BROTLI} does not give back ${${name}}")
  endif()
  file(READ "${stream}" hex HEX)
  file(REMOVE "${stream}")
  string(REPEAT "[0-9a-f]" 48 line)  # 24 bytes a line
  string(REGEX REPLACE "(${line})" "\\1\n    " hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "constexpr std::uint8_t ${name}_STREAM[] = {\n    ${bytes}};\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from shell/core/page_api/*.js; do not edit.
#include \"page_api_streams.h\"

namespace shell {
namespace {
${body}}  // namespace

std::array<std::span<const std::uint8_t>, 4> page_api_streams() {
    return {CORE_STREAM, OPENER_STREAM, PROCESS_STREAM, BOOKKEEPING_STREAM};
}

}  // namespace shell
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
