// The page-call access check over the resolved permission tables.
#include "shell/access.h"

#include <algorithm>

namespace shell {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// A grant serves either local or remote origins, not both. One holding a RemoteCaller needs a
// non-local origin whose URL its pattern accepts; otherwise the local flag alone decides and the
// URL is not looked at.
bool caller_matches(const CallerContext& grant_caller, const CallOrigin& origin) {
    if (const auto* remote = std::get_if<RemoteCaller>(&grant_caller)) {
        return !origin.local && remote->pattern.test(std::string_view(origin.url));
    }
    return origin.local;
}

bool any_matches(const std::vector<weburl::Glob>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const weburl::Glob& glob) { return glob.matches(label); });
}

// The caller must match first, then either label is enough. An empty pattern list matches nothing,
// so a grant whose two lists are both empty applies to no window.
bool grant_applies(const CommandGrant& grant, std::string_view window_label,
                   std::string_view webview_label, const CallOrigin& origin) {
    if (!caller_matches(grant.caller, origin)) return false;
    return any_matches(grant.webview_patterns, webview_label) ||
           any_matches(grant.window_patterns, window_label);
}

PageCallDecision refused(std::string_view command) {
    PageCallDecision decision;
    decision.outcome = PageCallDecision::Outcome::Refused;
    decision.error =
        std::string(command) + " not allowed: the access-control list does not allow it";
    return decision;
}

// "plugin:opener|open_url" -> "opener". Core services are named without their "core:" prefix.
const ServiceScope* service_scope(const AccessTables& tables, std::string_view command) {
    const auto plugin = split_plugin_command(command);
    if (!plugin) return nullptr;
    const std::string_view name = plugin->service;
    // The name as written wins over the prefixed one. For "plugin:window|close" the lookup tries
    // "window" and then "core:window"; the result points into the tables.
    if (auto it = tables.service_scopes.find(name); it != tables.service_scopes.end()) {
        return &it->second;
    }
    const std::string core_key = "core:" + std::string(name);
    if (auto it = tables.service_scopes.find(core_key); it != tables.service_scopes.end()) {
        return &it->second;
    }
    return nullptr;
}

}  // namespace

std::optional<PluginCommand> split_plugin_command(std::string_view full) {
    if (!full.starts_with(kPluginPrefix)) return std::nullopt;
    full.remove_prefix(kPluginPrefix.size());
    const auto bar = full.find('|');
    // Both sides of the bar need text: "plugin:fs", "plugin:|read" and "plugin:fs|" are all turned
    // away here.
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == full.size()) return std::nullopt;
    const PluginCommand plugin{full.substr(0, bar), full.substr(bar + 1)};
    // A second bar is rejected, so "plugin:a|b|c" does not pass as service "a" with command "b|c".
    if (plugin.command.find('|') != std::string_view::npos) return std::nullopt;
    return plugin;
}

// The order of the checks is the rule: unchecked cases return first, then a deny entry beats any
// grant, and what is left needs at least one grant that fits the caller. The decision holds
// pointers into the tables, so they must outlive it and stay unmodified while it is in use.
PageCallDecision authorize_page_call(const AccessTables& tables, std::string_view command,
                                     const PageCaller& caller) {
    if (command == CHANNEL_FETCH_COMMAND) {
        return {PageCallDecision::Outcome::Unchecked, {}, {}, {}};
    }
    // All three conditions are needed. A remote caller, or an application that has declared its
    // commands, sends even an unprefixed command through the deny and grant tables.
    if (!command.starts_with(kPluginPrefix) && caller.origin.local &&
        !tables.app_commands_declared) {
        return {PageCallDecision::Outcome::Unchecked, {}, {}, {}};
    }
    if (tables.denies.contains(command)) return refused(command);

    const auto entry = tables.grants.find(command);
    if (entry == tables.grants.end()) return refused(command);

    PageCallDecision decision;
    // The loop does not stop at the first match, because each matching grant may bring its own
    // scope.
    for (const CommandGrant& grant : entry->second) {
        if (grant_applies(grant, caller.window_label, caller.webview_label, caller.origin)) {
            decision.grants.push_back(&grant);
        }
    }
    if (decision.grants.empty()) return refused(command);

    decision.outcome = PageCallDecision::Outcome::Allowed;
    for (const CommandGrant* grant : decision.grants) {
        // A scope narrows nothing here: a grant without one, or with a key absent from the table,
        // still allows the command and merely adds no entry.
        if (!grant->scope) continue;
        if (auto it = tables.command_scopes.find(*grant->scope);
            it != tables.command_scopes.end()) {
            decision.scopes.push_back(&it->second);
        }
    }
    if (const ServiceScope* scope = service_scope(tables, command))
        decision.scopes.push_back(scope);
    return decision;
}

Result<RemoteCaller> make_remote_caller(std::string_view pattern_text) {
    const auto parsed =
        weburl::UrlPattern::create(weburl::UrlPatternInput{std::string(pattern_text)});
    if (!parsed) {
        return Failure{"invalid remote URL pattern \"" + std::string(pattern_text) +
                       "\": " + parsed.error().description};
    }
    // Completion: an absent or empty query or fragment, and an absent, empty or "/" path, match
    // anything. The parsed components are fed back as a dictionary so that only those change.
    const weburl::UrlPattern& p = *parsed;
    weburl::UrlPatternInit init;
    init.protocol = p.protocol();
    init.username = p.username();
    init.password = p.password();
    init.hostname = p.hostname();
    init.port = p.port();
    init.pathname = (p.pathname().empty() || p.pathname() == "/") ? "*" : p.pathname();
    init.search = p.search().empty() ? "*" : p.search();
    init.hash = p.hash().empty() ? "*" : p.hash();
    auto completed = weburl::UrlPattern::create(weburl::UrlPatternInput{std::move(init)});
    if (!completed) {
        return Failure{"invalid remote URL pattern \"" + std::string(pattern_text) +
                       "\": " + completed.error().description};
    }
    return RemoteCaller{std::string(pattern_text), std::move(*completed)};
}

}  // namespace shell
