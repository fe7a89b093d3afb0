// Telling a page's main-frame requests from its other ones, and stopping those the UI process
// refuses.
#include "navigation_hooks.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "quiet_frames.h"

namespace shell::gtk {

namespace {

constexpr char PAGE_STATE_KEY[] = "ostrelia-page-state";

// What tells a main-frame request apart, per page. The web engine names the destination of
// secure requests (Sec-Fetch-Dest); for the others the page's address, which changes only for
// the main frame and just before its first request.
struct PageState {
    std::optional<std::string> provisional;  // the main frame's new address, not yet requested
};

PageState& page_state(WebKitWebPage* page) {
    auto* state = static_cast<PageState*>(g_object_get_data(G_OBJECT(page), PAGE_STATE_KEY));
    if (!state) {
        auto owned = std::make_unique<PageState>();
        state = owned.get();
        // The page owns its state from here and frees it with itself.
        g_object_set_data_full(G_OBJECT(page), PAGE_STATE_KEY, owned.release(), [](gpointer p) {
            std::unique_ptr<PageState>(static_cast<PageState*>(p));
        });
    }
    return *state;
}

// Redirects are decided in the UI process, which sees their destination.
bool is_main_frame_request(WebKitWebPage* page, PageState& state, WebKitURIRequest* request,
                           WebKitURIResponse* redirect) {
    if (redirect) return false;
    const char* uri = webkit_uri_request_get_uri(request);
    if (!uri) return true;  // unknown: the gate decides
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* destination =
        headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
    if (destination) return std::strcmp(destination, "document") == 0;
    if (state.provisional && *state.provisional == uri) {
        state.provisional.reset();
        return true;
    }
    // After the gate stopped a navigation the page keeps its target as its address, so the same
    // target asked for again changes nothing that could be heard: it is known by that address.
    const char* address = webkit_web_page_get_uri(page);
    return address && std::strcmp(address, uri) == 0;
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirect, gpointer data) {
    PageState& state = page_state(page);
    if (!is_main_frame_request(page, state, request, redirect)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(request);
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    const protocol::GateQuestion question{webkit_web_page_get_id(page), uri ? uri : "",
                                          referrer ? referrer : "", foreign_frame_acted(page)};
    auto* gate = static_cast<GateClient*>(data);
    if (gate && gate->ask(question)) return FALSE;
    webkit_uri_request_set_uri(request, protocol::REFUSED_URL);
    return FALSE;  // the request never leaves this process
}

void on_uri_changed(WebKitWebPage* page, GParamSpec*, gpointer) {
    const char* uri = webkit_web_page_get_uri(page);
    if (uri) page_state(page).provisional = uri;
}

}  // namespace

void watch_navigations(WebKitWebPage* page, GateClient* gate) {
    g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), gate);
    g_signal_connect(page, "notify::uri", G_CALLBACK(on_uri_changed), nullptr);
}

}  // namespace shell::gtk
