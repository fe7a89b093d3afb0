// The page-call access check over the resolved permission tables.
#include "shell/access.h"

#include <algorithm>

namespace shell {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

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
std::string_view service_name(std::string_view command) {
    command.remove_prefix(kPluginPrefix.size());
    return command.substr(0, command.find('|'));
}

const ServiceScope* service_scope(const AccessTables& tables, std::string_view command) {
    if (!command.starts_with(kPluginPrefix)) return nullptr;
    const std::string_view name = service_name(command);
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

PageCallDecision authorize_page_call(const AccessTables& tables, std::string_view command,
                                     std::string_view window_label, std::string_view webview_label,
                                     const CallOrigin& caller) {
    if (command == CHANNEL_FETCH_COMMAND) {
        return {PageCallDecision::Outcome::Unchecked, {}, {}, {}};
    }
    if (!command.starts_with(kPluginPrefix) && caller.local && !tables.app_commands_declared) {
        return {PageCallDecision::Outcome::Unchecked, {}, {}, {}};
    }
    if (tables.denies.contains(command)) return refused(command);

    const auto entry = tables.grants.find(command);
    if (entry == tables.grants.end()) return refused(command);

    PageCallDecision decision;
    for (const CommandGrant& grant : entry->second) {
        if (grant_applies(grant, window_label, webview_label, caller)) {
            decision.grants.push_back(&grant);
        }
    }
    if (decision.grants.empty()) return refused(command);

    decision.outcome = PageCallDecision::Outcome::Allowed;
    for (const CommandGrant* grant : decision.grants) {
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

weburl::Expected<RemoteCaller> make_remote_caller(std::string_view pattern_text) {
    const auto parsed =
        weburl::UrlPattern::create(weburl::UrlPatternInput{std::string(pattern_text)});
    if (!parsed) {
        return weburl::Error{"invalid remote URL pattern \"" + std::string(pattern_text) +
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
        return weburl::Error{"invalid remote URL pattern \"" + std::string(pattern_text) +
                             "\": " + completed.error().description};
    }
    return RemoteCaller{std::string(pattern_text), std::move(*completed)};
}

}  // namespace shell
