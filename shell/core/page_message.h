#pragma once
// Reading one page message, {"cmd": "...", "args": {...}}, within the router's limits.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/page_call_router.h"
#include "shell/result.h"

namespace shell {

struct PageMessage {
    std::string command;
    nlohmann::json args = nlohmann::json::object();
};

// The message, or why it is unusable (the text the page's promise rejects with).
Result<PageMessage> read_page_message(std::string_view text, const PageCallLimits& limits);

// `text` as one JSON value, or a discarded value where it is not JSON; never throws. Every page
// message is read through here, with the library's plain DOM builder.
nlohmann::json parse_json(std::string_view text);

// Whether arrays and objects in `text` nest deeper than `limit`; strings are skipped.
bool nests_deeper_than(std::string_view text, int limit);

}  // namespace shell
