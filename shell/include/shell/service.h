#pragma once
// Platform services: what they offer pages, and what the platform offers them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/access.h"
#include "shell/result.h"

namespace shell {

// The neutral words of the host's own failures, the same on every back end.
namespace host_text {
inline constexpr char NO_EXECUTABLE_PATH[] = "the executable's path is unknown";
inline constexpr char NOT_STARTED[] =
    "unable to start a new instance: ";  // then the system's words
inline constexpr char NOTHING_TO_OPEN[] = "nothing to open";
inline constexpr char NOTHING_TO_REVEAL[] = "no item to reveal";
inline constexpr char NOT_OPENED[] = "the shell could not open it: ";  // then the system's words
inline constexpr char ITEM_WITHOUT_FOLDER[] = "the item has no folder";
// The system's words where it gives only a number.
inline std::string system_error(std::uint32_t code) {
    return "error " + std::to_string(code);
}
// The system did not take the request at all; with its words where it gave some.
inline std::string not_asked(std::string_view system_words = {}) {
    std::string text = "the shell could not be asked";
    if (!system_words.empty()) text += ": " + std::string(system_words);
    return text;
}
inline std::string no_such_item(std::string_view path) {
    return "the item " + std::string(path) + " does not exist";
}
inline std::string not_shown(std::string_view path) {
    return "the file manager could not show " + std::string(path);
}
}  // namespace host_text

// Whether a target given to open with the system is a path rather than an address: it has no
// scheme, or one of a single letter, which is a drive ("C:\...").
inline bool target_is_path(std::string_view target) {
    const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t colon = target.find(':');
    if (colon == std::string_view::npos || colon < 2 || !is_alpha(target.front())) return true;
    for (const char c : target.substr(1, colon - 1)) {
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return true;
    }
    return false;
}

// How long the host waits for the desktop's file manager to show items before it opens their
// folder instead.
inline constexpr std::chrono::milliseconds FILE_MANAGER_ANSWER_TIMEOUT{5000};

// The platform's native operations that services build on. Each back end implements it; all calls
// come on the main thread. Nothing here throws.
class ServiceHost {
  public:
    virtual ~ServiceHost() = default;
    // Ends the event loop; the process then exits with `code`.
    virtual void exit(int code) = 0;
    // Starts a new instance of the executable (the process service then ends this one with 0).
    virtual Result<> restart() = 0;
    // Hands a URL or a path to the system's default handler, or to the program `with`.
    virtual Result<> open_with_system(std::string_view target,
                                      std::optional<std::string_view> with) = 0;
    // Shows the items in the system file manager.
    virtual Result<> reveal_in_file_manager(const std::vector<std::string>& paths) = 0;
};

// The answer of a page command: a JSON value, or a failure whose description is the error text
// for the page.
using CommandResult = Result<nlohmann::json>;

// An already authorized page command, with the scopes that the grants and the service give it.
struct CommandCall {
    std::string_view command;  // the command name within the service, e.g. "exit"
    const nlohmann::json& args;
    const std::vector<const ServiceScope*>& scopes;
};

class Service {
  public:
    virtual ~Service() = default;
    // The service key as pages name it: "process" for "plugin:process|exit".
    virtual std::string_view key() const = 0;
    // Called once while the application is built, before any window exists.
    virtual Result<> initialize(ServiceHost& host) = 0;
    // Scripts the service installs at the start of every page of every window.
    virtual std::vector<std::string> page_scripts() const { return {}; }
    // Runs a page command. Unknown commands and bad arguments are failures, never crashes.
    virtual CommandResult invoke(const CommandCall& call) = 0;
};

}  // namespace shell
