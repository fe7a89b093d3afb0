#include "shell/page_call_router.h"

#include <exception>
#include <utility>

#include "page_message.h"

namespace shell {

namespace {

constexpr std::string_view PLUGIN_PREFIX = "plugin:";

std::string not_found(std::string_view command) {
    std::string text = "command ";
    text.append(command).append(" not found");
    return text;
}

void answer(const PageCallReply& reply, bool ok, const nlohmann::json& value) {
    // Replacing invalid UTF-8 keeps dump() from throwing on any text a service put in.
    reply(ok, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

bool split_plugin_command(std::string_view full, std::string_view& service,
                          std::string_view& command) {
    if (!full.starts_with(PLUGIN_PREFIX)) return false;
    full.remove_prefix(PLUGIN_PREFIX.size());
    const auto bar = full.find('|');
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == full.size()) return false;
    service = full.substr(0, bar);
    command = full.substr(bar + 1);
    return command.find('|') == std::string_view::npos;
}

PageCallRouter::PageCallRouter(const AccessTables& tables, PageCallLimits limits)
    : tables_(tables), limits_(limits) {}

void PageCallRouter::add_service(Service& service) {
    services_.insert_or_assign(std::string(service.key()), &service);
}

PageCallDecision PageCallRouter::authorize(std::string_view command,
                                           const PageCallRequest& request) {
    std::lock_guard lock(tables_lock_);
    return authorize_page_call(tables_, command, request.window_label, request.webview_label,
                               request.origin);
}

void PageCallRouter::handle_page_call(PageCallRequest request, PageCallReply reply) {
    if (!reply) return;
    PageMessage message = read_page_message(request.payload, limits_);
    if (!message.error.empty()) return answer(reply, false, message.error);

    const PageCallDecision decision = authorize(message.command, request);
    switch (decision.outcome) {
        case PageCallDecision::Outcome::Refused:
            return answer(reply, false, decision.error);
        case PageCallDecision::Outcome::Unchecked:
            // The client has no commands of its own and opens no transfer channel.
            return answer(reply, false, not_found(message.command));
        case PageCallDecision::Outcome::Allowed:
            break;
    }

    std::string_view service_key, command;
    if (!split_plugin_command(message.command, service_key, command)) {
        return answer(reply, false, not_found(message.command));
    }
    auto service = services_.find(service_key);
    if (service == services_.end()) return answer(reply, false, not_found(message.command));

    CommandOutcome outcome;
    try {
        outcome = service->second->invoke(CommandCall{command, message.args, decision.scopes});
    } catch (const std::exception& error) {
        outcome = CommandOutcome::failure(std::string("command failed: ") + error.what());
    }
    answer(reply, outcome.ok, outcome.value);
}

}  // namespace shell
