#pragma once
// The subcommands of urlcheck. Each returns the process exit status.

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace urlcheck {

using Json = nlohmann::ordered_json;

int run_parse(std::string_view input, std::optional<std::string_view> base, std::ostream& out);
int run_pattern(std::istream& in, std::ostream& out);
int run_glob(std::string_view pattern, std::string_view label, std::ostream& out,
             std::ostream& err);

// One line of JSON; invalid UTF-8 in a value is written as U+FFFD rather than failing.
void write_json_line(std::ostream& out, const Json& value);

// The answer to one `pattern` line (exposed for the tests of the tool's logic).
Json evaluate_pattern_line(std::string_view line);

}  // namespace urlcheck
