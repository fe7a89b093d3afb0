// The local origin's scheme handler: the request goes to the responder, its answer to the engine.
#include "local_origin.h"

#include <memory>
#include <optional>
#include <string>

#include "gobject_ptr.h"
#include "shell/local_requester.h"

namespace shell::gtk {

namespace {

// An absent header gives nullopt, which stays distinct from a header sent with an empty value.
// Null `headers` counts as every header being absent.
std::optional<std::string> header(SoupMessageHeaders* headers, const char* name) {
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Collects what tells who is asking. The view's URI names the document of the whole view, so for a
// request from a frame it is the top page, while the two headers speak for the request itself.
// Without a view, or before it has a URI, `view_document` keeps its default.
LocalRequester requester_of(WebKitURISchemeRequest* request) {
    LocalRequester requester;
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    requester.origin = header(headers, "Origin");
    requester.referrer = header(headers, "Referer");
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const char* document = view ? webkit_web_view_get_uri(view) : nullptr;
    if (document) requester.view_document = document;
    return requester;
}

HttpResponse answer(const LocalResponder& responder, WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // Null from the engine becomes a plain value here, because a std::string must not be built
    // from a null pointer.
    return responder(LocalRequest{method != nullptr ? method : "GET", uri != nullptr ? uri : "",
                                  requester_of(request)});
}

void finish(WebKitURISchemeRequest* request, HttpResponse response) {
    const auto size = static_cast<gint64>(response.body.size());
    // g_bytes_new copies the body, so the stream stays readable after `response` is destroyed on
    // return, even if the engine reads it later.
    GBytesPtr bytes(g_bytes_new(response.body.data(), response.body.size()));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status),
                                          response.reason.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        // Header names compare without regard to case. The engine takes the content type through
        // its own setter, and the header is still appended below with the others.
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(reply.get(), value.c_str());
        }
        // Append keeps repeated names: two headers of the same name both reach the engine, where a
        // replace would keep only the last.
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

// `data` is the LocalResponder handed over in register_local_origin. The request is answered
// before this returns, so a slow responder holds up the thread that dispatches it.
void on_request(WebKitURISchemeRequest* request, gpointer data) {
    finish(request, answer(*static_cast<const LocalResponder*>(data), request));
}

void free_responder(gpointer data) {
    // The temporary unique_ptr deletes the responder at the end of the statement.
    std::unique_ptr<LocalResponder>(static_cast<LocalResponder*>(data));
}

}  // namespace

void register_local_origin(WebKitWebContext* context, const LocalAssetServer& server) {
    // The lambda holds a reference, not a copy of the server, and goes to the overload below.
    register_local_origin(
        context, [&server](const LocalRequest& request) { return server.answer(request); });
}

void register_local_origin(WebKitWebContext* context, LocalResponder responder) {
    const std::string scheme(LOCAL_SCHEME);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // The security manager belongs to the context and is not released here. Both properties are
    // set before the scheme gets its handler.
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    // The context owns the responder from here; GLib frees it through free_responder.
    auto owned = std::make_unique<LocalResponder>(std::move(responder));
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, owned.release(),
                                           free_responder);
}

}  // namespace shell::gtk
