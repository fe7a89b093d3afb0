#pragma once
// Reading page-command arguments: every mistake becomes a failure whose description is the error
// text for the page.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace shell::args {

std::string invalid(std::string_view command, std::string_view name, std::string_view why);
std::string unknown_command(std::string_view service, std::string_view command);

// A required string member of the argument object.
Result<std::string> required_string(const nlohmann::json& args, std::string_view command,
                                    std::string_view name);
// An optional string member; absent or null gives nullopt.
Result<std::optional<std::string>> optional_string(const nlohmann::json& args,
                                                   std::string_view command, std::string_view name);
// A required non-empty list of strings; a single string is a list of one.
Result<std::vector<std::string>> required_string_list(const nlohmann::json& args,
                                                      std::string_view command,
                                                      std::string_view name);

}  // namespace shell::args
