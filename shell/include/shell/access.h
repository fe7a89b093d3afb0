#pragma once
// Page permissions: the resolved tables that decide which native command a page may invoke.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/page_call.h"
#include "shell/result.h"
#include "weburl/glob.h"
#include "weburl/url_pattern.h"

namespace shell {

// Which pages a grant is for.
struct LocalCaller {};
struct RemoteCaller {
    std::string pattern_text;    // as written in the tables
    weburl::UrlPattern pattern;  // built with the completion rule (query, hash, path → "*")
};
using CallerContext = std::variant<LocalCaller, RemoteCaller>;

struct CommandGrant {
    CallerContext caller;
    std::vector<weburl::Glob> window_patterns;
    std::vector<weburl::Glob> webview_patterns;
    std::optional<std::uint64_t> scope;
};

// Allow and deny lists whose values' form is the service's own.
struct ServiceScope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

struct AccessTables {
    std::map<std::string, std::vector<CommandGrant>, std::less<>> grants;
    std::map<std::string, std::vector<CommandGrant>, std::less<>> denies;
    std::map<std::uint64_t, ServiceScope> command_scopes;
    std::map<std::string, ServiceScope, std::less<>> service_scopes;
    // Whether the application declares commands of its own (unprefixed names), which local
    // pages' calls are then checked against; off in this client, so they pass unchecked.
    bool app_commands_declared = false;
};

struct PageCallDecision {
    enum class Outcome {
        Allowed,    // grants apply; the call goes to the service with `scopes`
        Unchecked,  // not subject to the tables (channel fetch, a local page's application command)
        Refused,    // `error` is the text answered to the page
    };
    Outcome outcome = Outcome::Refused;
    std::vector<const CommandGrant*> grants;
    std::vector<const ServiceScope*> scopes;  // command scopes of the grants, then the service's
    std::string error;
};

// The platform's own command that hands over the data of an already open transfer channel; it
// carries no privilege of its own, so it is not subject to the tables. No command of this client
// opens such a channel, so a call of it finds no service.
inline constexpr std::string_view CHANNEL_FETCH_COMMAND = "plugin:__channel__|fetch";

PageCallDecision authorize_page_call(const AccessTables& tables, std::string_view command,
                                     const PageCaller& caller);

// Builds the remote caller from pattern text, completing an absent or empty query and hash and an
// absent, empty or "/" path with "*". A failure when the pattern does not parse.
Result<RemoteCaller> make_remote_caller(std::string_view pattern_text);

// A command name of the form "plugin:<service>|<command>", both parts non-empty, one "|".
struct PluginCommand {
    std::string_view service;
    std::string_view command;
};
std::optional<PluginCommand> split_plugin_command(std::string_view full);

// Every service's permissions, carried whole for platforms that grant at run time.
struct PermissionEntry {
    std::string identifier;
    std::vector<std::string> commands_allowed;
    std::vector<std::string> commands_denied;
    std::optional<ServiceScope> scope;
};
struct ServicePermissions {
    std::vector<std::string> default_set;  // identifiers of the "default" set, in order
    std::map<std::string, PermissionEntry, std::less<>> permissions;
};
// Keyed by service key; `order` keeps the catalogue's key order.
struct PermissionCatalogue {
    std::vector<std::string> order;
    std::map<std::string, ServicePermissions, std::less<>> services;
};

}  // namespace shell
