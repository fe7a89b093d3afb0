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

// For a back end without a web-process extension (WebView2): the script, run before every other
// in each document, that defines window.__OSTRELIA_IPC__ over the engine's web-message channel.
// To native it posts {"id": n, "text": "<the page's message>"} (the id first); the reply comes as
// {"id": n, "reply": "<reply text>"} and settles the call of that number. GTK keeps this
// bookkeeping natively in its web-process extension.
std::string page_call_bookkeeping_script();

}  // namespace shell
