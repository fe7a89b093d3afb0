/*
 * Translates WebView2's navigation errors and process failures into the session's own terms, and
 * tracks which main-frame navigation currently counts. The status functions are pure mappings that
 * share no state. MainNavigations holds the current navigation's id and target, together with the
 * identity of a failure page that has been requested but has not started. A failure page goes
 * through failure_page_requested first and is then claimed by own_navigation when the runtime
 * reports its start; other navigations are recorded by navigation_started.
 */
#include "page_recovery.h"

#include <charconv>
#include <utility>

#include "shell/data_url.h"

namespace shell::win {

// web_error_cause builds on the Insecure group here, so a certificate status added to it is
// covered there too; web_error_detail keeps its own list of certificate statuses.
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

// A client certificate error is Insecure above, yet it takes the default branch here, because
// connection_failure_of has the wording for it and the server's certificate flags do not fit.
std::string web_error_detail(COREWEBVIEW2_WEB_ERROR_STATUS status) {
    switch (status) {
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
            return untrusted_certificate_detail({.wrong_host = true});
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
            return untrusted_certificate_detail({.expired = true});
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
            return untrusted_certificate_detail({.revoked = true});
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
            return untrusted_certificate_detail({});
        // Invalid without a closer reason: none of the three problems is flagged.
        default:
            return connection_failure_detail(connection_failure_of(status));
    }
}

ConnectionFailure connection_failure_of(COREWEBVIEW2_WEB_ERROR_STATUS status) {
    switch (status) {
        case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
            return ConnectionFailure::ClientCertificateRefused;
        case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
            return ConnectionFailure::ServerUnreachable;
        case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
            return ConnectionFailure::TimedOut;
        case COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE:
            return ConnectionFailure::InvalidResponse;
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
            return ConnectionFailure::Aborted;
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
            return ConnectionFailure::Reset;
        case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
            return ConnectionFailure::Disconnected;
        case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
            return ConnectionFailure::Refused;
        case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
            return ConnectionFailure::NameNotResolved;
        case COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED:
            return ConnectionFailure::RedirectFailed;
        // Takes in statuses that failure_kind_of does not treat as failures, so a result of Other
        // does not by itself mean that a failure page is due.
        default:
            return ConnectionFailure::Other;
    }
}

LoadFailureCause web_error_cause(COREWEBVIEW2_WEB_ERROR_STATUS status) {
    switch (status) {
        case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
            return LoadFailureCause::NameNotResolved;
        case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
            return LoadFailureCause::ConnectionRefused;
        case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
            return LoadFailureCause::TimedOut;
        default:
            // Only three connection problems have a cause of their own; a reset connection, for
            // example, ends as Other, while an expired certificate ends as CertificateUntrusted.
            return failure_kind_of(status) == LoadFailureKind::Insecure
                       ? LoadFailureCause::CertificateUntrusted
                       : LoadFailureCause::Other;
    }
}

// The page's own render process; those of frames, the GPU and helpers the runtime starts again.
WebProcessEnded process_ended(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                              COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
    WebProcessEnded ended;
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        ended.process = EngineProcess::Main;
    } else if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
        // An exited render process matches neither branch and keeps the process value
        // WebProcessEnded starts with. An unresponsive render process is a different kind and
        // lands here.
        ended.process = EngineProcess::Other;
    }
    switch (reason) {
        case COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED:
            ended.reason = FailureKind::WebProcessCrashed;
            break;
        case COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY:
            ended.reason = FailureKind::WebProcessOutOfMemory;
            break;
        case COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED:
            ended.reason = FailureKind::WebProcessTerminated;
            break;
        // Reasons without a case of their own, such as a failed launch, are reported as a plain
        // stop.
        default:
            ended.reason = FailureKind::WebProcessStopped;
    }
    return ended;
}

std::optional<std::uint64_t> declared_length(std::optional<std::string_view> header) {
    if (!header || header->empty()) return std::nullopt;
    std::uint64_t length = 0;
    const char* end = header->data() + header->size();
    const auto [at, error] = std::from_chars(header->data(), end, length);
    // The whole header must be one decimal number that fits 64 bits: "120" gives 120, while "120,
    // 120", " 120", "-1" and an overflowing value give none.
    if (error != std::errc() || at != end) return std::nullopt;
    return length;
}

// The runtime names the document NavigateToString makes by a data: address that holds its text;
// a page may start a navigation to data: too, but not to one that holds the identity.
bool MainNavigations::own_navigation(std::string_view target, std::uint64_t id) {
    if (!data_url_carries(target, failure_identity_)) return false;
    // The identity is used up by the first match, so one request claims one navigation.
    failure_identity_.clear();
    failure_navigation_ = id;
    current_ = id;
    // With no target, is_current_document matches no response while the failure page is the
    // current navigation.
    current_target_.clear();
    return true;
}

void MainNavigations::navigation_started(std::uint64_t id, std::string target) {
    current_ = id;
    current_target_ = std::move(target);
}

void MainNavigations::failure_page_requested(std::string identity) {
    // Clearing the current id makes late events of the abandoned navigation fail counts() and
    // failed_target(). If navigation 7 failed, its id no longer matches 0; once the failure page
    // starts as 8, only 8 counts.
    current_ = 0;
    current_target_.clear();
    failure_identity_ = std::move(identity);
}

std::optional<std::string> MainNavigations::failed_target(std::uint64_t id) const {
    // The failure page's own failure is withheld, so it cannot lead to another failure page. With
    // 8 as the failure page, failed_target(8) is none, and a later navigation 9 yields its target
    // again.
    if (id != current_ || id == failure_navigation_) return std::nullopt;
    return current_target_;
}

}  // namespace shell::win
