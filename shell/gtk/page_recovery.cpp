#include "page_recovery.h"

#include <string_view>
#include <utility>

namespace shell::gtk {

namespace {

// Loads the client stopped or replaced itself (a refused navigation, a new one, a download)
// are no failure of the page.
std::optional<LoadFailureKind> failure_kind(const GError* error) {
    if (!error) return LoadFailureKind::Unreachable;
    if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR ||
        error->domain == WEBKIT_PLUGIN_ERROR) {
        return std::nullopt;
    }
    if (error->domain == WEBKIT_NETWORK_ERROR &&
        (error->code == WEBKIT_NETWORK_ERROR_CANCELLED ||
         error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL ||
         error->code == WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST)) {
        return std::nullopt;
    }
    if (error->domain == G_TLS_ERROR) return LoadFailureKind::Insecure;
    return LoadFailureKind::Unreachable;
}

std::string termination_detail(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "web process crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "web process exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "web process terminated";
    }
    return "web process ended";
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
    return FailureKind::WebProcessStopped;
}

std::optional<std::uint64_t> declared_length(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    if (!headers || soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
}

}  // namespace

PageRecovery::PageRecovery(WebKitWebView* view, const WindowLook& look, std::string retry_url,
                           Hooks hooks)
    : view_(view),
      look_(look),
      recovery_(retry_url),
      retry_url_(std::move(retry_url)),
      hooks_(std::move(hooks)) {
    // The view may go first (the player closed the window): then there is nothing to undo.
    g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
}

PageRecovery::~PageRecovery() {
    if (!view_) return;
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

bool PageRecovery::accept_response(WebKitURIResponse* response) {
    const auto status = static_cast<int>(webkit_uri_response_get_status_code(response));
    if (!look_.failure_page || !is_empty_server_error(status, declared_length(response))) {
        return true;
    }
    refused_response_ =
        recovery_.load_failed(LoadFailureKind::ServerError, "HTTP " + std::to_string(status));
    return false;
}

void PageRecovery::reload() {
    if (auto address = recovery_.reload_address()) {
        webkit_web_view_load_uri(view_, address->c_str());
    } else {
        webkit_web_view_reload(view_);
    }
}

void PageRecovery::show(const LoadFailure& failure, const std::string& uri) {
    const std::string page = look_.failure_page(failure);
    if (hooks_.approve) hooks_.approve(uri);
    recovery_.failure_page_loading();
    webkit_web_view_load_alternate_html(view_, page.c_str(), uri.c_str(), nullptr);
}

void PageRecovery::restore(ReplacedPage replaced) {
    switch (restore_after(replaced, webkit_web_view_can_go_back(view_))) {
        case PageRestore::GoBack:
            webkit_web_view_go_back(view_);
            return;
        case PageRestore::LoadWindowAddress:
            webkit_web_view_load_uri(view_, retry_url_.c_str());
            return;
        case PageRestore::ShowFailure:
            // For the address that redirected: the refused target is never the window's.
            const char* uri = webkit_web_view_get_uri(view_);
            if (look_.failure_page) {
                show(recovery_.load_failed(LoadFailureKind::ServerError, "redirect refused"),
                     uri && *uri ? uri : retry_url_);
            }
            return;
    }
}

gboolean PageRecovery::on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar* uri,
                                      GError* error, gpointer data) {
    auto* self = static_cast<PageRecovery*>(data);
    // WebKit refuses a main-frame redirect to anything but the web (data:, about:, a restricted
    // port) below every hook, once it has committed an empty document in the page's place.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT)) {
        if (event == WEBKIT_LOAD_COMMITTED) self->restore(ReplacedPage::RefusedRedirect);
        return TRUE;  // never the engine's error page
    }
    if (!self->look_.failure_page || !uri) return FALSE;
    if (auto refused = std::exchange(self->refused_response_, std::nullopt)) {
        self->show(*refused, uri);
        return TRUE;
    }
    const auto kind = failure_kind(error);
    if (!kind) return FALSE;
    self->show(self->recovery_.load_failed(*kind, error ? error->message : ""), uri);
    return TRUE;
}

// Never a way to go on with a certificate that is not trusted: the failure page, like any other.
gboolean PageRecovery::on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                     GTlsCertificateFlags flags, gpointer data) {
    auto* self = static_cast<PageRecovery*>(data);
    if (!self->look_.failure_page || !uri) return FALSE;
    std::string detail = "TLS certificate not trusted";
    if (flags & G_TLS_CERTIFICATE_UNKNOWN_CA) detail += " (unknown authority)";
    if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) detail += " (wrong host name)";
    if (flags & G_TLS_CERTIFICATE_EXPIRED) detail += " (expired)";
    self->show(self->recovery_.load_failed(LoadFailureKind::Insecure, detail), uri);
    return TRUE;
}

void PageRecovery::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                 gpointer data) {
    auto* self = static_cast<PageRecovery*>(data);
    const std::string detail = termination_detail(reason);
    auto failure = self->look_.failure_page
                       ? self->recovery_.crashed(detail, LoadRecovery::Clock::now())
                       : std::nullopt;
    if (!failure) {
        if (self->hooks_.run_ends) {
            self->hooks_.run_ends(Failure{termination_kind(reason), detail});
        }
        return;
    }
    const char* uri = webkit_web_view_get_uri(view);
    self->show(*failure, uri && *uri ? uri : self->retry_url_);
}

void PageRecovery::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<PageRecovery*>(data);
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // No hook of the engine sees about:srcdoc made the main frame's document: it is put right
    // once the engine reports it.
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && is_never_main_document(uri)) {
        self->restore(ReplacedPage::SrcdocAtTop);
        return;
    }
    // The game's colour covers the wait for the first page only; a page that sets no background
    // of its own is then shown on white, as in any browser.
    if (self->recovery_.committed() == Committed::FirstPage && self->look_.background) {
        const GdkRGBA white{1.0, 1.0, 1.0, 1.0};
        webkit_web_view_set_background_color(self->view_, &white);
    }
}

}  // namespace shell::gtk
