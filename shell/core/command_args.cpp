/*
 * Reads string arguments out of a command's JSON object and words the errors for bad ones. The
 * readers look a member up through one shared helper, then check its type before converting it, so
 * a wrong type comes back as a Failure and not as a json exception. The error texts name both the
 * argument and the command.
 */
#include "command_args.h"

namespace shell::args {

std::string invalid(std::string_view command, std::string_view name, std::string_view why) {
    std::string text = "invalid args `";
    text.append(name).append("` for command `").append(command).append("`: ").append(why);
    return text;
}

std::string unknown_command(std::string_view service, std::string_view command) {
    std::string text = "command `";
    text.append(command).append("` not found in service `").append(service).append("`");
    return text;
}

namespace {

// Gives nullptr both for a missing member and for arguments that are no object. A member holding
// JSON null still gives a pointer. The pointer leads into args and must not outlive it.
const nlohmann::json* member(const nlohmann::json& args, std::string_view name) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(name);
    return it == args.end() ? nullptr : &*it;
}

}  // namespace

Result<std::string> required_string(const nlohmann::json& args, std::string_view command,
                                    std::string_view name) {
    const nlohmann::json* value = member(args, name);
    if (value == nullptr || value->is_null()) {
        return Failure{invalid(command, name, "a string is required")};
    }
    if (!value->is_string()) return Failure{invalid(command, name, "expected a string")};
    return value->get<std::string>();
}

Result<std::optional<std::string>> optional_string(const nlohmann::json& args,
                                                   std::string_view command,
                                                   std::string_view name) {
    const nlohmann::json* value = member(args, name);
    if (value == nullptr || value->is_null()) return std::optional<std::string>();
    if (!value->is_string()) return Failure{invalid(command, name, "expected a string")};
    return std::optional<std::string>(value->get<std::string>());
}

Result<std::vector<std::string>> required_string_list(const nlohmann::json& args,
                                                      std::string_view command,
                                                      std::string_view name) {
    const nlohmann::json* value = member(args, name);
    if (value != nullptr && value->is_string()) {
        return std::vector<std::string>{value->get<std::string>()};
    }
    // JSON null ends up here too, being no array.
    if (value == nullptr || !value->is_array() || value->empty()) {
        return Failure{invalid(command, name, "a non-empty list of strings is required")};
    }
    std::vector<std::string> items;
    items.reserve(value->size());
    for (const auto& item : *value) {
        // One wrong item fails the whole list: ["a", 1] gives a Failure, not a list holding "a".
        if (!item.is_string())
            return Failure{invalid(command, name, "every item must be a string")};
        items.push_back(item.get<std::string>());
    }
    return items;
}

}  // namespace shell::args
