/*
 * Translates what WebKitGTK, GLib and libsoup report into the window session's own terms, so that
 * its decisions need no engine types. The functions keep no state and read only their argument. A
 * load error is read twice, independently: failure_kind() says whether it counts as a failure and
 * of which sort, failure_cause() what went wrong.
 */
#include "engine_facts.h"

namespace shell::gtk {

std::optional<LoadFailureKind> failure_kind(const GError* error) {
    // An absent error still counts as a failed load; an empty result is kept for errors that are
    // not to be reported as failures.
    if (!error) return LoadFailureKind::Unreachable;
    if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR ||
        error->domain == WEBKIT_PLUGIN_ERROR) {
        return std::nullopt;
    }
    // The domain is checked before the code because codes are numbered per domain: the same number
    // means something else in another one.
    if (error->domain == WEBKIT_NETWORK_ERROR &&
        (error->code == WEBKIT_NETWORK_ERROR_CANCELLED ||
         error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL ||
         error->code == WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST)) {
        return std::nullopt;
    }
    if (error->domain == G_TLS_ERROR) return LoadFailureKind::Insecure;
    return LoadFailureKind::Unreachable;
}

// The engine passes on the network library's errors with their own domains.
LoadFailureCause failure_cause(const GError* error) {
    if (!error) return LoadFailureCause::Other;
    if (error->domain == G_RESOLVER_ERROR) return LoadFailureCause::NameNotResolved;
    if (error->domain == G_TLS_ERROR) return LoadFailureCause::CertificateUntrusted;
    // Only G_IO_ERROR codes are told apart below. An unknown host can arrive as a resolver error
    // or as G_IO_ERROR_HOST_NOT_FOUND, and both give NameNotResolved.
    if (error->domain != G_IO_ERROR) return LoadFailureCause::Other;
    switch (error->code) {
        case G_IO_ERROR_HOST_NOT_FOUND:
            return LoadFailureCause::NameNotResolved;
        case G_IO_ERROR_CONNECTION_REFUSED:
            return LoadFailureCause::ConnectionRefused;
        case G_IO_ERROR_TIMED_OUT:
            return LoadFailureCause::TimedOut;
        default:
            return LoadFailureCause::Other;
    }
}

// The flags are a bit set, so several problems can hold at once: an expired certificate for
// another host sets both expired and wrong_host. Flags not tested here leave all four false.
CertificateProblems certificate_problems(GTlsCertificateFlags flags) {
    CertificateProblems problems;
    problems.unknown_authority = (flags & G_TLS_CERTIFICATE_UNKNOWN_CA) != 0;
    problems.wrong_host = (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) != 0;
    problems.expired = (flags & G_TLS_CERTIFICATE_EXPIRED) != 0;
    problems.revoked = (flags & G_TLS_CERTIFICATE_REVOKED) != 0;
    return problems;
}

FailureKind termination_kind(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return FailureKind::WebProcessCrashed;
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return FailureKind::WebProcessOutOfMemory;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return FailureKind::WebProcessTerminated;
    }
    // Reached for a reason outside the three above; web_process_detail() words it as "web process
    // ended".
    return FailureKind::WebProcessStopped;
}

std::optional<std::uint64_t> declared_length(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    // Headers are null for a response that is not HTTP. With chunked or other framing libsoup
    // would give a length of 0, which would pass for an empty body; thus "Content-Length: 0"
    // yields 0, but a chunked response yields nothing.
    if (!headers || soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
}

DialogKind dialog_kind(WebKitScriptDialogType type) {
    switch (type) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            return DialogKind::Alert;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            return DialogKind::Confirm;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            return DialogKind::Prompt;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            return DialogKind::BeforeUnload;
    }
    // A type not listed is treated as an alert, the kind that asks the player for no answer.
    return DialogKind::Alert;
}

}  // namespace shell::gtk
