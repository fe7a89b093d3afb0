// The web-process extension: the navigation gate for main-frame requests and the page-message
// function of every frame. Protocol in ../webext_protocol.h.
#include <jsc/jsc.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "../webext_protocol.h"

namespace {

namespace protocol = shell::gtk::protocol;

// One connection to the UI process's gate for the whole web process.
class Gate {
  public:
    Gate(const char* name, const char* token) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t length = std::min(std::strlen(name), sizeof address.sun_path - 2);
        std::memcpy(address.sun_path + 1, name, length);
        auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            !write_all(std::string(token) + "\n")) {
            close();
        }
    }
    ~Gate() { close(); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    // Whether the UI process lets a main-frame request for `url` of page `page_id` go on.
    bool ask(guint64 page_id, const std::string& url) {
        if (fd_ < 0 || url.size() > protocol::MAX_GATE_URL_BYTES) return false;
        if (!write_all(std::to_string(page_id) + " " + std::to_string(url.size()) + "\n" + url)) {
            close();
            return false;
        }
        char answer[2];
        std::size_t got = 0;
        while (got < sizeof answer) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, protocol::GATE_TIMEOUT_MS) <= 0) break;
            ssize_t n = ::recv(fd_, answer + got, sizeof answer - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got != sizeof answer) {
            close();  // a late answer would be read as the next one's
            return false;
        }
        return answer[0] == '1' && answer[1] == '\n';
    }

  private:
    bool write_all(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

// What tells a main-frame request apart, per page. The web engine names the destination of
// secure requests (Sec-Fetch-Dest); for the others the page's address, which changes only for
// the main frame and just before its first request.
struct PageState {
    std::optional<std::string> provisional;  // the main frame's new address, not yet requested
};

struct Extension {
    std::unique_ptr<Gate> gate;
};

Extension& extension() {
    // The web process loads the module once and keeps it for its life.
    static Extension instance;
    return instance;
}

PageState& page_state(WebKitWebPage* page) {
    auto* state = static_cast<PageState*>(g_object_get_data(G_OBJECT(page), "ostrelia-page-state"));
    if (!state) {
        state = new PageState();
        g_object_set_data_full(G_OBJECT(page), "ostrelia-page-state", state,
                               [](gpointer p) { delete static_cast<PageState*>(p); });
    }
    return *state;
}

// Redirects are decided in the UI process, which sees their destination.
bool is_main_frame_request(PageState& state, WebKitURIRequest* request,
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
    return false;
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirect, gpointer) {
    PageState& state = page_state(page);
    if (!is_main_frame_request(state, request, redirect)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(request);
    const std::string target = uri ? uri : "";
    Gate* gate = extension().gate.get();
    if (gate && gate->ask(webkit_web_page_get_id(page), target)) return FALSE;
    webkit_uri_request_set_uri(request, protocol::REFUSED_URL);
    return FALSE;  // the request never leaves this process
}

void on_uri_changed(WebKitWebPage* page, GParamSpec*, gpointer) {
    const char* uri = webkit_web_page_get_uri(page);
    if (uri) page_state(page).provisional = uri;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
    g_signal_connect(page, "notify::uri", G_CALLBACK(on_uri_changed), nullptr);
}

// --- page messages ----------------------------------------------------------------------------

// Bound to one frame and the document for which the function was made.
struct Binding {
    GWeakRef frame;
    GWeakRef page;
    std::string origin;                // of the document the function was made for
    JSCValue* make_promise = nullptr;  // the document's own Promise, captured before its scripts
};

void free_binding(gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    g_weak_ref_clear(&binding->frame);
    g_weak_ref_clear(&binding->page);
    if (binding->make_promise) g_object_unref(binding->make_promise);
    delete binding;
}

// Scheme, host and port: a frame whose document moved to another origin since the function was
// made no longer speaks through it.
std::string origin_of(const char* uri) {
    if (!uri) return {};
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return std::string("opaque:") + uri;
    const char* host = g_uri_get_host(parsed);
    std::string origin = std::string(g_uri_get_scheme(parsed)) + "://" + (host ? host : "") + ":" +
                         std::to_string(g_uri_get_port(parsed));
    g_uri_unref(parsed);
    return origin;
}

struct Pending {
    JSCValue* resolve;
    JSCValue* reject;
};

void settle(Pending* pending, bool ok, const char* text) {
    JSCValue* result =
        ok ? jsc_value_function_call(pending->resolve, G_TYPE_STRING, text, G_TYPE_NONE)
           : jsc_value_function_call(pending->reject, G_TYPE_STRING, text, G_TYPE_NONE);
    if (result) g_object_unref(result);
    g_object_unref(pending->resolve);
    g_object_unref(pending->reject);
    delete pending;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    GError* error = nullptr;
    WebKitUserMessage* reply =
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
    if (!reply) {
        settle(pending, false, error ? error->message : "the native side did not answer");
        if (error) g_error_free(error);
        return;
    }
    GVariant* params = webkit_user_message_get_parameters(reply);
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE(protocol::PAGE_CALL_REPLY_PARAMS))) {
        const char* text = nullptr;
        g_variant_get(params, "(&s)", &text);
        settle(pending, true, text);
    } else {
        settle(pending, false, "unreadable reply from the native side");
    }
    g_object_unref(reply);
}

JSCValue* immediate_reply(const char* reply_json, JSCValue* promise_parts) {
    JSCValue* promise = jsc_value_object_get_property_at_index(promise_parts, 0);
    Pending pending{jsc_value_object_get_property_at_index(promise_parts, 1),
                    jsc_value_object_get_property_at_index(promise_parts, 2)};
    settle(new Pending(pending), true, reply_json);
    return promise;
}

JSCValue* on_ipc_call(JSCValue* text, gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    JSCValue* parts = jsc_value_function_call(binding->make_promise, G_TYPE_NONE);
    if (!parts || !jsc_value_is_array(parts)) {
        if (parts) g_object_unref(parts);
        return nullptr;
    }
    WebKitFrame* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&binding->frame));
    WebKitWebPage* page = static_cast<WebKitWebPage*>(g_weak_ref_get(&binding->page));
    JSCValue* promise = nullptr;
    if (!frame || !page || origin_of(webkit_frame_get_uri(frame)) != binding->origin) {
        promise = jsc_value_object_get_property_at_index(parts, 0);
        Pending pending{jsc_value_object_get_property_at_index(parts, 1),
                        jsc_value_object_get_property_at_index(parts, 2)};
        settle(new Pending(pending), false, "this document can no longer reach the native side");
    } else if (!text || !jsc_value_is_string(text)) {
        promise = immediate_reply(R"({"ok":false,"error":"the message must be a string"})", parts);
    } else {
        GBytes* bytes = jsc_value_to_string_as_bytes(text);
        gsize size = 0;
        const char* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        if (size > protocol::MAX_PAGE_MESSAGE_BYTES || std::memchr(chars, '\0', size)) {
            promise = immediate_reply(
                R"({"ok":false,"error":"the message is too large or not text"})", parts);
        } else {
            const char* frame_uri = webkit_frame_get_uri(frame);
            std::string message_text(chars, size);
            WebKitUserMessage* message = webkit_user_message_new(
                protocol::PAGE_CALL_MESSAGE,
                g_variant_new(protocol::PAGE_CALL_PARAMS, frame_uri ? frame_uri : "",
                              webkit_frame_is_main_frame(frame), message_text.c_str()));
            promise = jsc_value_object_get_property_at_index(parts, 0);
            auto* pending = new Pending{jsc_value_object_get_property_at_index(parts, 1),
                                        jsc_value_object_get_property_at_index(parts, 2)};
            webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, pending);
        }
        g_bytes_unref(bytes);
    }
    if (frame) g_object_unref(frame);
    if (page) g_object_unref(page);
    g_object_unref(parts);
    return promise;
}

constexpr char PROMISE_MAKER[] =
    "(function (P) { return function () { var r, j; var p = new P(function (a, b) { r = a; j = b; "
    "});"
    " return [p, r, j]; }; })(Promise)";

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    if (!context) return;
    auto* binding = new Binding();
    g_weak_ref_init(&binding->frame, frame);
    g_weak_ref_init(&binding->page, page);
    binding->origin = origin_of(webkit_frame_get_uri(frame));
    binding->make_promise = jsc_context_evaluate(context, PROMISE_MAKER, -1);
    JSCValue* function =
        jsc_value_new_function(context, protocol::IPC_FUNCTION, G_CALLBACK(on_ipc_call), binding,
                               free_binding, JSC_TYPE_VALUE, 1, JSC_TYPE_VALUE);
    JSCValue* global = jsc_context_get_global_object(context);
    // Not writable, not configurable, not enumerable: a page cannot swap it.
    jsc_value_object_define_property_data(global, protocol::IPC_FUNCTION,
                                          static_cast<JSCValuePropertyFlags>(0), function);
    g_object_unref(global);
    g_object_unref(function);
    g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* web_extension, GVariant* data) {
    if (data && g_variant_is_of_type(data, G_VARIANT_TYPE(protocol::INIT_DATA))) {
        const char* name = nullptr;
        const char* token = nullptr;
        g_variant_get(data, "(&s&s)", &name, &token);
        extension().gate = std::make_unique<Gate>(name, token);
    }
    g_signal_connect(web_extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
}
