#pragma once
// Text handed to the system's handlers and programs: in a form their command lines read back as
// the one argument it was, and never for what the system would run or fetch from elsewhere.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// A URL as browsers hand it to the system's handler of its scheme: the characters a command line
// can split on or a shell acts on (quote, space, < > \ ^ | { } `, and control characters)
// percent-encoded; everything else, escapes included, as it stands.
std::string url_for_system_handler(std::string_view url);

// One argument of a command line, quoted as the system's command-line parser (Windows' and its C
// runtime's) reads it back whole: inside quotes, a quote is escaped, and backslashes are doubled
// where they come before a quote, the closing one included.
std::string quoted_command_line_argument(std::string_view text);

// Why a path is never opened with the system's handler: it names a program or a script the
// handler would run, or an item on another machine (a share, a device path); none when it may be.
std::optional<std::string> why_path_never_opened(std::string_view path);

}  // namespace shell
