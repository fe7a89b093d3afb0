#pragma once
// The page-API scripts that the platform runs at the start of every page, before the page's own
// scripts: the core script defines window.__OSTRELIA__ (invoke and the core members), the opener
// and process scripts add `opener` and `process` to it when it exists.

#include <array>
#include <string>
#include <string_view>

namespace shell {

// Name of the global object the core script defines; the other scripts extend it.
inline constexpr std::string_view PAGE_API_GLOBAL = "__OSTRELIA__";

// core, opener, process: the order in which they must run. The executable stores them compressed:
// every call decodes them anew, so callers keep the result.
std::array<std::string, 3> page_api_scripts();

}  // namespace shell
