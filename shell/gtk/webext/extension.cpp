// The web-process extension: the navigation gate for main-frame requests and the page-message
// function of every frame. Protocol in ../webext_protocol.h.
#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "../webext_protocol.h"
#include "gate_client.h"
#include "page_text.h"

namespace {

namespace protocol = shell::gtk::protocol;

using Gate = shell::gtk::GateClient;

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
    guint document = 0;                // which of the frame's documents it was made for
    std::string address;               // that document's address then
    std::string origin;                // and its origin
    bool sandboxed = false;            // a web address whose document has an opaque origin
    JSCValue* make_promise = nullptr;  // the document's own Promise, captured before its scripts
    JSCValue* length_of = nullptr;     // a string's length in UTF-16 code units
};

void free_binding(gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    g_weak_ref_clear(&binding->frame);
    g_weak_ref_clear(&binding->page);
    if (binding->make_promise) g_object_unref(binding->make_promise);
    if (binding->length_of) g_object_unref(binding->length_of);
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

// Counts the documents a frame has shown. The frame's address cannot tell: while a navigation is
// pending (or after the gate stopped one) the engine reports its target, not the document's.
constexpr char DOCUMENT_KEY[] = "ostrelia-document";

guint current_document(WebKitFrame* frame) {
    return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(frame), DOCUMENT_KEY));
}

// The calling document's address: the frame's, unless that names another origin (a navigation
// pending or stopped), when the document still has the one it was made with.
std::string caller_address(const Binding& binding, WebKitFrame* frame) {
    // A sandboxed frame is no document of its address's origin: it speaks for no address.
    if (binding.sandboxed) return {};
    const char* now = webkit_frame_get_uri(frame);
    return now && origin_of(now) == binding.origin ? std::string(now) : binding.address;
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

// Read before converting, so that a huge string is refused without a copy of it.
double string_length(const Binding& binding, JSCValue* text) {
    JSCValue* length = binding.length_of ? jsc_value_function_call(
                                               binding.length_of, JSC_TYPE_VALUE, text, G_TYPE_NONE)
                                         : nullptr;
    const double units = length && jsc_value_is_number(length) ? jsc_value_to_double(length) : -1;
    if (length) g_object_unref(length);
    return units;
}

constexpr char NOT_TEXT_REPLY[] = R"({"ok":false,"error":"the message is too large or not text"})";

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
    if (!frame || !page || current_document(frame) != binding->document) {
        promise = jsc_value_object_get_property_at_index(parts, 0);
        Pending pending{jsc_value_object_get_property_at_index(parts, 1),
                        jsc_value_object_get_property_at_index(parts, 2)};
        settle(new Pending(pending), false, "this document can no longer reach the native side");
    } else if (!text || !jsc_value_is_string(text)) {
        promise = immediate_reply(R"({"ok":false,"error":"the message must be a string"})", parts);
    } else if (const double units = string_length(*binding, text);
               units < 0 || units > static_cast<double>(protocol::MAX_PAGE_MESSAGE_BYTES)) {
        // Each UTF-16 code unit takes at least one byte of UTF-8.
        promise = immediate_reply(NOT_TEXT_REPLY, parts);
    } else {
        GBytes* bytes = jsc_value_to_string_as_bytes(text);
        gsize size = 0;
        const char* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        if (size > protocol::MAX_PAGE_MESSAGE_BYTES ||
            !shell::gtk::page_text::is_whole_text(std::string_view(chars ? chars : "", size),
                                                  static_cast<std::size_t>(units))) {
            promise = immediate_reply(NOT_TEXT_REPLY, parts);
        } else {
            const std::string frame_uri = caller_address(*binding, frame);
            std::string message_text(chars, size);
            WebKitUserMessage* message = webkit_user_message_new(
                protocol::PAGE_CALL_MESSAGE,
                g_variant_new(protocol::PAGE_CALL_PARAMS, frame_uri.c_str(),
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

// The document's security origin, read before its own scripts run, which could change what
// `self.origin` answers.
std::string security_origin(JSCContext* context) {
    JSCValue* origin = jsc_context_evaluate(context, "self.origin", -1);
    char* text = origin && jsc_value_is_string(origin) ? jsc_value_to_string(origin) : nullptr;
    std::string result = text ? text : "null";
    g_free(text);
    if (origin) g_object_unref(origin);
    return result;
}

bool is_sandboxed(const std::string& origin, const char* address) {
    const char* scheme = address ? g_uri_peek_scheme(address) : nullptr;
    if (!scheme || (std::strcmp(scheme, "https") != 0 && std::strcmp(scheme, "http") != 0))
        return false;
    return origin == "null";
}

// A frame whose document is not of the main document's origin (an opaque one never is) gets no
// dialog, no print and no window: the UI process cannot tell which frame asks for them, so they
// are answered here, as a blocked dialog or pop-up answers, before the document's scripts run.
// The originals stay out of its reach: own properties of its window that it cannot redefine,
// document.open's three-argument form (a window.open) and form.submit refused on the prototypes,
// and listeners of its window that run before any of its own.
constexpr char QUIET_FRAME_SCRIPT[] = R"js((function (g) {
  var apply = Reflect.apply, define = Object.defineProperty;
  var answers = {alert: undefined, confirm: false, prompt: null, print: undefined, open: null};
  Object.keys(answers).forEach(function (name) {
    var answer = answers[name];
    define(g, name, {value: function () { return answer; }, writable: false,
                     configurable: false, enumerable: true});
  });
  var open = Document.prototype.open;
  define(Document.prototype, 'open', {writable: false, configurable: false, enumerable: true,
    value: function () { return arguments.length > 2 ? null : apply(open, this, arguments); }});
  // Links and forms aimed at another browsing context (a new window, unless it names a frame)
  // and clicks that ask for a new window are stopped too; the page's later changes to these
  // prototypes cannot reach the functions kept here.
  function getter(type, name) { return Object.getOwnPropertyDescriptor(type.prototype, name).get; }
  var attribute = Element.prototype.getAttribute, closest = Element.prototype.closest;
  var stop = Event.prototype.preventDefault, eventTarget = getter(Event, 'target');
  var submitter = getter(SubmitEvent, 'submitter');
  var keys = ['ctrlKey', 'shiftKey', 'metaKey'].map(function (name) {
    return getter(MouseEvent, name);
  });
  var button = getter(MouseEvent, 'button'), submit = HTMLFormElement.prototype.submit;
  var find = Document.prototype.querySelector, owner = getter(Node, 'ownerDocument');
  function target_of(element, name) {
    var own = apply(attribute, element, [name]);
    if (own !== null) return own;
    var base = apply(find, apply(owner, element, []), ['base[target]']);
    return base ? apply(attribute, base, ['target']) : '';
  }
  function elsewhere(target) {
    var name = String(target || '').toLowerCase();
    return name !== '' && name !== '_self' && name !== '_parent' && name !== '_top';
  }
  function click(event) {
    var node = apply(eventTarget, event, []);
    var link = node && node.nodeType === 1 ? apply(closest, node, ['a[href], area[href]']) : null;
    if (!link) return;
    var modified = keys.some(function (key) { return apply(key, event, []); }) ||
                   apply(button, event, []) !== 0;
    if (modified || elsewhere(target_of(link, 'target'))) apply(stop, event, []);
  }
  g.addEventListener('click', click, true);
  g.addEventListener('auxclick', click, true);
  g.addEventListener('submit', function (event) {
    var by = apply(submitter, event, []), form = apply(eventTarget, event, []);
    var target = by && apply(attribute, by, ['formtarget']) !== null
        ? apply(attribute, by, ['formtarget']) : target_of(form, 'target');
    if (elsewhere(target)) apply(stop, event, []);
  }, true);
  define(HTMLFormElement.prototype, 'submit', {writable: false, configurable: false,
    enumerable: true, value: function () {
      if (!elsewhere(target_of(this, 'target'))) apply(submit, this, []);
    }});
})(this))js";

constexpr char MAIN_ORIGIN_KEY[] = "ostrelia-main-origin";

void quiet_foreign_frame(JSCContext* context, WebKitWebPage* page, WebKitFrame* frame,
                         const std::string& origin) {
    if (webkit_frame_is_main_frame(frame)) {
        g_object_set_data_full(G_OBJECT(page), MAIN_ORIGIN_KEY, g_strdup(origin.c_str()), g_free);
        return;
    }
    const char* main = static_cast<const char*>(g_object_get_data(G_OBJECT(page), MAIN_ORIGIN_KEY));
    if (main && origin != "null" && origin == main) return;
    JSCValue* done = jsc_context_evaluate(context, QUIET_FRAME_SCRIPT, -1);
    if (done) g_object_unref(done);
    jsc_context_clear_exception(context);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    if (!context) return;
    auto* binding = new Binding();
    g_weak_ref_init(&binding->frame, frame);
    g_weak_ref_init(&binding->page, page);
    binding->document = current_document(frame) + 1;
    g_object_set_data(G_OBJECT(frame), DOCUMENT_KEY, GUINT_TO_POINTER(binding->document));
    const char* address = webkit_frame_get_uri(frame);
    binding->address = address ? address : "";
    binding->origin = origin_of(address);
    const std::string origin = security_origin(context);
    binding->sandboxed = is_sandboxed(origin, address);
    quiet_foreign_frame(context, page, frame, origin);
    binding->make_promise = jsc_context_evaluate(context, PROMISE_MAKER, -1);
    binding->length_of = jsc_context_evaluate(context, "(function (s) { return s.length; })", -1);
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
