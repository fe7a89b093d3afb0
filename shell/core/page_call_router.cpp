/*
 * Takes one page message from raw text to a single reply. The message is read within the limits,
 * its command is authorized against the access tables, and the service named in the command is
 * invoked with the scopes of that decision. Each step that fails answers at once and ends the
 * call, so no service runs for an unreadable or refused message.
 */
#include "shell/page_call_router.h"

#include <exception>
#include <utility>

#include "page_message.h"

namespace shell {

namespace {

std::string not_found(std::string_view command) {
    std::string text = "command ";
    text.append(command).append(" not found");
    return text;
}

void answer(const PageCallReply& reply, const CommandResult& result) {
    reply(page_call_reply_text(result));
}

void refuse(const PageCallReply& reply, std::string error) {
    answer(reply, Failure{std::move(error)});
}

}  // namespace

PageCallRouter::PageCallRouter(const AccessTables& tables, PageCallLimits limits)
    : tables_(tables), limits_(limits) {}

// Keeps a pointer, not a copy, so the service must outlive its use here. A second service with the
// same key replaces the first.
void PageCallRouter::add_service(Service& service) {
    services_.insert_or_assign(std::string(service.key()), &service);
}

PageCallDecision PageCallRouter::authorize(std::string_view command,
                                           const PageCallRequest& request) {
    // Held only for the decision, so a slow command doesn't block other authorizations.
    std::lock_guard lock(tables_lock_);
    return authorize_page_call(tables_, command, request.caller);
}

void PageCallRouter::handle_page_call(PageCallRequest request, PageCallReply reply) {
    // Without a way to answer, the command isn't run at all.
    if (!reply) return;
    Result<PageMessage> read = read_page_message(request.payload, limits_);
    if (!read) return answer(reply, read.error());
    PageMessage& message = *read;

    const PageCallDecision decision = authorize(message.command, request);
    switch (decision.outcome) {
        case PageCallDecision::Outcome::Refused:
            return refuse(reply, decision.error);
        case PageCallDecision::Outcome::Unchecked:
            // The client has no commands of its own and opens no transfer channel.
            return refuse(reply, not_found(message.command));
        case PageCallDecision::Outcome::Allowed:
            break;
    }

    const auto plugin = split_plugin_command(message.command);
    if (!plugin) return refuse(reply, not_found(message.command));
    auto service = services_.find(plugin->service);
    if (service == services_.end()) return refuse(reply, not_found(message.command));

    CommandResult result = nlohmann::json();
    // An exception from a service becomes an ordinary failure, so the page still gets its answer.
    // The reply is sent after this block, so an exception thrown by the reply itself can't cause a
    // second one.
    try {
        result =
            service->second->invoke(CommandCall{plugin->command, message.args, decision.scopes});
    } catch (const std::exception& error) {
        result = Failure{std::string("command failed: ") + error.what()};
    }
    answer(reply, result);
}

}  // namespace shell
