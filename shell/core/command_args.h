#pragma once
// Reading page-command arguments: every mistake becomes an error text for the page.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::args {

struct Text {
    std::optional<std::string> value;  // empty optional: absent (only for optional arguments)
    std::string error;                 // set when the argument is there but of the wrong kind
};

std::string invalid(std::string_view command, std::string_view name, std::string_view why);
std::string unknown_command(std::string_view service, std::string_view command);

// A required string member of the argument object.
Text required_string(const nlohmann::json& args, std::string_view command, std::string_view name);
// An optional string member; null counts as absent.
Text optional_string(const nlohmann::json& args, std::string_view command, std::string_view name);

struct TextList {
    std::optional<std::vector<std::string>> value;
    std::string error;
};
// A required non-empty list of strings; a single string is a list of one.
TextList required_string_list(const nlohmann::json& args, std::string_view command,
                              std::string_view name);

}  // namespace shell::args
