// The bare page-message mechanism, for comparison: each frame gets __BARE_IPC__(text) →
// Promise<string>, which sends a user message to the view and resolves with its reply. No
// origin check, no size cap, no router: what is left is WebKit's own round trip.
#include <webkit2/webkit-web-extension.h>

#include <string>

namespace {

// Gives each cleared window a function that carries one text to the view and back. The initializer
// connects on_window_object_cleared, which installs __BARE_IPC__ with its own Binding. A call
// enters on_call, which makes a promise, sends the text and returns the promise at once; on_reply
// later resolves it through the Pending that travelled with the message.
constexpr char PROMISE_MAKER[] =
    "(function (P) { return function () { var r, j; var p = new P(function (a, b) { r = a; j = b; "
    "});"
    " return [p, r, j]; }; })(Promise)";

struct Binding {
    // Weak, so that a function still held by script does not keep its page alive; on_call takes a
    // strong reference just for the send.
    GWeakRef page;
    JSCValue* make_promise;
};

struct Pending {
    JSCValue* resolve;
};

// Destroy notify of the JavaScript function, which owns the binding: it runs once the function is
// released.
void free_binding(gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    g_weak_ref_clear(&binding->page);
    g_object_unref(binding->make_promise);
    delete binding;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    WebKitUserMessage* reply =
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
    // A failed send leaves no reply, and the promise then resolves with an empty text instead of
    // rejecting.
    const char* text = "";
    // "&s" borrows the text from the reply's parameters, so the reply is released only after the
    // call to resolve.
    if (reply) g_variant_get(webkit_user_message_get_parameters(reply), "(&s)", &text);
    JSCValue* done = jsc_value_function_call(pending->resolve, G_TYPE_STRING, text, G_TYPE_NONE);
    if (done) g_object_unref(done);
    if (reply) g_object_unref(reply);
    g_object_unref(pending->resolve);
    delete pending;
}

JSCValue* on_call(JSCValue* text, gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    JSCValue* parts = jsc_value_function_call(binding->make_promise, G_TYPE_NONE);
    JSCValue* promise = jsc_value_object_get_property_at_index(parts, 0);
    // Index 1 is the resolve function, index 0 the promise. Each read returns its own reference,
    // so `parts` can go now; on_reply releases this one.
    auto* pending = new Pending{jsc_value_object_get_property_at_index(parts, 1)};
    g_object_unref(parts);
    auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(&binding->page));
    char* chars = jsc_value_to_string(text);
    WebKitUserMessage* message = webkit_user_message_new("bare.call", g_variant_new("(s)", chars));
    g_free(chars);
    webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, pending);
    g_object_unref(page);
    return promise;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    auto* binding = new Binding();
    g_weak_ref_init(&binding->page, page);
    // Evaluated before the page's scripts run: the maker captures the built-in Promise, and a page
    // that later replaces it changes nothing here.
    binding->make_promise = jsc_context_evaluate(context, PROMISE_MAKER, -1);
    JSCValue* function =
        jsc_value_new_function(context, "__BARE_IPC__", G_CALLBACK(on_call), binding, free_binding,
                               JSC_TYPE_VALUE, 1, JSC_TYPE_VALUE);
    JSCValue* global = jsc_context_get_global_object(context);
    jsc_value_object_set_property(global, "__BARE_IPC__", function);
    g_object_unref(global);
    g_object_unref(function);
    g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
}
