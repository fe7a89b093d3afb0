# Writes OUTPUT, a C++ file that defines shell::page_api_scripts() from the scripts CORE, OPENER
# and PROCESS. Run with cmake -P at build time.
set(delimiter "page_api_js")
set(body "")
foreach(name CORE OPENER PROCESS)
  file(READ "${${name}}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${${name}} holds the raw-string delimiter")
  endif()
  string(APPEND body "constexpr std::string_view ${name}_SCRIPT = R\"${delimiter}(${text})${delimiter}\";\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from shell/core/page_api/*.js; do not edit.
#include \"shell/page_api.h\"

namespace shell {
namespace {
${body}}  // namespace

std::array<std::string_view, 3> page_api_scripts() {
    return {CORE_SCRIPT, OPENER_SCRIPT, PROCESS_SCRIPT};
}

}  // namespace shell
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
