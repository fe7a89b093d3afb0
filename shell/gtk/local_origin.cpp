#include "local_origin.h"

#include <memory>
#include <optional>
#include <string>

#include "shell/local_requester.h"

namespace shell::gtk {

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

constexpr std::string_view AUTHORITY_END = "/?#";

std::string origin_prefix() {
    return std::string(LOCAL_SCHEME) + "://" + std::string(LOCAL_HOST);
}

std::optional<std::string> header(SoupMessageHeaders* headers, const char* name) {
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    return value ? std::optional<std::string>(value) : std::nullopt;
}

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
    if (uri == nullptr || !is_local_origin_uri(uri)) return plain_response(404, "Not Found");
    if (!is_local_requester(requester_of(request), LOCAL_SCHEME, LOCAL_HOST)) {
        return plain_response(403, "Forbidden");
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const std::string_view verb = method != nullptr ? method : "GET";
    if (verb != "GET" && verb != "HEAD") return plain_response(405, "Method Not Allowed");
    const char* path = webkit_uri_scheme_request_get_path(request);
    HttpResponse response = responder(path != nullptr && *path != '\0' ? path : "/");
    if (verb == "HEAD") response.body.clear();
    return response;
}

void finish(WebKitURISchemeRequest* request, HttpResponse response) {
    const auto size = static_cast<gint64>(response.body.size());
    std::unique_ptr<GBytes, GBytesUnref> bytes(
        g_bytes_new(response.body.data(), response.body.size()));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status),
                                          response.reason.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(reply.get(), value.c_str());
        }
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
    finish(request, answer(*static_cast<const LocalResponder*>(data), request));
}

void free_responder(gpointer data) {
    std::unique_ptr<LocalResponder>(static_cast<LocalResponder*>(data));
}

}  // namespace

bool is_local_origin_uri(std::string_view uri) {
    const std::string prefix = origin_prefix();
    if (!uri.starts_with(prefix)) return false;
    const std::string_view rest = uri.substr(prefix.size());
    // "ostrelia://localhost.evil/" and "ostrelia://localhost:1/" are other origins.
    return rest.empty() || AUTHORITY_END.find(rest.front()) != std::string_view::npos;
}

void register_local_origin(WebKitWebContext* context, const LocalAssetServer& server) {
    register_local_origin(context, [&server](std::string_view path) { return server.serve(path); });
}

void register_local_origin(WebKitWebContext* context, LocalResponder responder) {
    const std::string scheme(LOCAL_SCHEME);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    // The context owns the responder from here; GLib frees it through free_responder.
    auto owned = std::make_unique<LocalResponder>(std::move(responder));
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, owned.release(),
                                           free_responder);
}

}  // namespace shell::gtk
