#include "page_recovery.h"

#include <charconv>
#include <utility>

namespace shell::win {

std::optional<LoadFailureKind> failure_kind_of(COREWEBVIEW2_WEB_ERROR_STATUS status) {
    switch (status) {
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
            return LoadFailureKind::Insecure;
        case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
        case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
        case COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
        case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
        case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR:
            return LoadFailureKind::Unreachable;
        default:
            // Unknown: what the runtime reports for a server's own 4xx or 5xx page, shown as sent.
            return std::nullopt;
    }
}

std::string web_error_detail(COREWEBVIEW2_WEB_ERROR_STATUS status) {
    switch (status) {
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
            return "TLS certificate not trusted (wrong host name)";
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
            return "TLS certificate not trusted (expired)";
        case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
            return "TLS client certificate refused";
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
            return "TLS certificate not trusted (revoked)";
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
            return "TLS certificate not trusted";
        case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
            return "server unreachable";
        case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
            return "connection timed out";
        case COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE:
            return "invalid server response";
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
            return "connection aborted";
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
            return "connection reset";
        case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
            return "network disconnected";
        case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
            return "connection refused";
        case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
            return "host name not resolved";
        case COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED:
            return "redirect failed";
        default:
            return "navigation failed";
    }
}

Failure render_process_failure(COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
    switch (reason) {
        case COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED:
            return Failure{FailureKind::WebProcessCrashed, "web process crashed"};
        case COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY:
            return Failure{FailureKind::WebProcessOutOfMemory,
                           "web process exceeded its memory limit"};
        case COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED:
            return Failure{FailureKind::WebProcessTerminated, "web process terminated"};
        default:
            return Failure{FailureKind::WebProcessStopped, "web process ended"};
    }
}

std::optional<std::uint64_t> declared_length(std::optional<std::string_view> header) {
    if (!header || header->empty()) return std::nullopt;
    std::uint64_t length = 0;
    const char* end = header->data() + header->size();
    const auto [at, error] = std::from_chars(header->data(), end, length);
    if (error != std::errc() || at != end) return std::nullopt;
    return length;
}

PageRecovery::PageRecovery(const WindowLook& look, std::string retry_url, Hooks hooks)
    : look_(look), recovery_(std::move(retry_url)), hooks_(std::move(hooks)) {}

// The runtime names the document NavigateToString makes by its data: address (about:blank in
// some versions); only the navigation asked for is taken.
bool PageRecovery::own_navigation(std::string_view target, std::uint64_t id) {
    if (!failure_page_requested_) return false;
    if (!target.starts_with("data:") && target != "about:blank") return false;
    failure_page_requested_ = false;
    failure_navigation_ = id;
    current_ = id;
    current_target_.clear();
    return true;
}

void PageRecovery::navigation_started(std::uint64_t id, std::string target) {
    current_ = id;
    current_target_ = std::move(target);
}

std::optional<Committed> PageRecovery::committed(std::uint64_t id, bool engine_error_page) {
    if (id != current_ || engine_error_page) return std::nullopt;
    return recovery_.committed();
}

void PageRecovery::navigation_completed(std::uint64_t id, bool success,
                                        COREWEBVIEW2_WEB_ERROR_STATUS status) {
    if (success || id != current_ || id == failure_navigation_) return;
    const auto kind = failure_kind_of(status);
    if (!kind) return;
    show(recovery_.load_failed(*kind, web_error_detail(status)));
}

void PageRecovery::response_received(std::string_view uri, int status,
                                     std::optional<std::uint64_t> length) {
    if (current_ == 0 || current_target_.empty() || uri != current_target_) return;
    if (!is_empty_server_error(status, length)) return;
    show(recovery_.load_failed(LoadFailureKind::ServerError, "HTTP " + std::to_string(status)));
}

void PageRecovery::render_process_exited(COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
    Failure ended = render_process_failure(reason);
    auto failure = look_.failure_page
                       ? recovery_.crashed(ended.description, LoadRecovery::Clock::now())
                       : std::nullopt;
    if (!failure) {
        if (hooks_.run_ends) hooks_.run_ends(std::move(ended));
        return;
    }
    show(*failure);
}

// What the navigation in the view then does no longer counts: the failure page replaces it.
void PageRecovery::show(const LoadFailure& failure) {
    if (!look_.failure_page || !hooks_.show) return;
    current_ = 0;
    current_target_.clear();
    failure_page_requested_ = true;
    recovery_.failure_page_loading();
    hooks_.show(look_.failure_page(failure));
}

}  // namespace shell::win
