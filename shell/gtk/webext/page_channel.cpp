// window.__OSTRELIA_IPC__: bound to the frame and the document it was made for, it sends the
// page's text with that document's address and settles the document's own promise with the reply.
// The native side keeps no value of the document's scripts beyond one call: a value held from
// here is a root that keeps its whole script context, and so the left document, alive.
#include "page_channel.h"

#include <jsc/jsc.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "../gobject_ptr.h"
#include "../webext_protocol.h"
#include "page_text.h"
#include "quiet_frames.h"
#include "shell/frame_rules.h"

namespace shell::gtk {

namespace {

using JSCValuePtr = GObjectPtr<JSCValue>;

// Counts the documents a frame has shown. The frame's address cannot tell: while a navigation is
// pending (or after the gate stopped one) the engine reports its target, not the document's.
constexpr char DOCUMENT_KEY[] = "ostrelia-document";

// The document's own Promise and a string's length in UTF-16 code units are taken before its
// scripts run and live only in this closure, which the window's property holds: the document's
// context frees them with itself. The native sender gets what one call needs.
constexpr char CHANNEL_MAKER[] =
    "(function (P) { return function (send) { return function (text) {"
    " var r, j; var p = new P(function (a, b) { r = a; j = b; });"
    " send(text, typeof text === 'string' ? text.length : -1, r, j); return p; }; }; })(Promise)";

// Bound to one frame and the document for which the function was made.
struct Binding {
    Binding(WebKitFrame* bound_frame, WebKitWebPage* bound_page, guint made_for,
            ChannelDocument made_of)
        : frame(bound_frame), page(bound_page), document(made_for), of(std::move(made_of)) {}
    WeakRef<WebKitFrame> frame;
    WeakRef<WebKitWebPage> page;
    guint document;      // which of the frame's documents it was made for
    ChannelDocument of;  // and what the page call speaks for of that document
};

// A promise's two ends; settled once, then gone.
struct Pending {
    JSCValuePtr resolve;
    JSCValuePtr reject;
};

guint current_document(WebKitFrame* frame) {
    return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(frame), DOCUMENT_KEY));
}

// The frame's address as the engine reports it now (a navigation's target while it is pending).
std::string_view frame_address(WebKitFrame* frame) {
    const char* now = webkit_frame_get_uri(frame);
    return now ? now : "";
}

void settle(std::unique_ptr<Pending> pending, bool ok, const char* text) {
    JSCValue* end = ok ? pending->resolve.get() : pending->reject.get();
    JSCValuePtr result(jsc_value_function_call(end, G_TYPE_STRING, text, G_TYPE_NONE));
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    ErrorSlot error;
    GObjectPtr<WebKitUserMessage> reply(
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, error.out()));
    if (!reply) {
        return settle(std::move(pending), false, error ? error.message() : NO_ANSWER);
    }
    GVariant* params = webkit_user_message_get_parameters(reply.get());
    if (!params ||
        !g_variant_is_of_type(params, G_VARIANT_TYPE(protocol::PAGE_CALL_REPLY_PARAMS))) {
        return settle(std::move(pending), false, UNREADABLE_ANSWER);
    }
    const char* text = nullptr;
    g_variant_get(params, "(&s)", &text);
    settle(std::move(pending), true, text);
}

// Sends the string `text` of the bound document, unless the channel answers it itself. `units` is
// its length, read before converting.
void send(const Binding& binding, WebKitFrame* frame, WebKitWebPage* page, JSCValue* text,
          double units, std::unique_ptr<Pending> pending) {
    if (auto refused = page_text_refused_unconverted(units)) {
        return settle(std::move(pending), true, refused->c_str());
    }
    GBytesPtr bytes(jsc_value_to_string_as_bytes(text));
    gsize size = 0;
    const char* chars = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    const std::string_view converted(chars ? chars : "", size);
    const bool whole = page_text::is_whole_text(converted, static_cast<std::size_t>(units));
    if (auto refused = page_text_refused_converted(size, whole)) {
        return settle(std::move(pending), true, refused->c_str());
    }
    const std::string frame_uri = binding.of.caller_address(frame_address(frame));
    const std::string message_text(converted);
    WebKitUserMessage* message = webkit_user_message_new(  // floating: the send takes it
        protocol::PAGE_CALL_MESSAGE,
        g_variant_new(protocol::PAGE_CALL_PARAMS, frame_uri.c_str(),
                      webkit_frame_is_main_frame(frame), message_text.c_str()));
    webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, pending.release());
}

// The closure's `send(text, units, resolve, reject)`: the two ends are held until the reply.
void on_send(JSCValue* text, JSCValue* units, JSCValue* resolve, JSCValue* reject, gpointer data) {
    const auto* binding = static_cast<const Binding*>(data);
    if (!resolve || !reject || !jsc_value_is_function(resolve) || !jsc_value_is_function(reject))
        return;
    auto pending = std::make_unique<Pending>(Pending{JSCValuePtr(JSC_VALUE(g_object_ref(resolve))),
                                                     JSCValuePtr(JSC_VALUE(g_object_ref(reject)))});
    GObjectPtr<WebKitFrame> frame = binding->frame.get();
    GObjectPtr<WebKitWebPage> page = binding->page.get();
    if (!frame || !page || current_document(frame.get()) != binding->document) {
        settle(std::move(pending), false, DOCUMENT_GONE);
    } else if (!text || !jsc_value_is_string(text) || !units || !jsc_value_is_number(units)) {
        settle(std::move(pending), true, NOT_A_STRING_REPLY);
    } else {
        send(*binding, frame.get(), page.get(), text, jsc_value_to_double(units),
             std::move(pending));
    }
}

void free_binding(gpointer data) {
    std::unique_ptr<Binding>(static_cast<Binding*>(data));
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
    GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
    if (!context) return;
    const weburl::Origin origin = security_origin(context.get());
    auto binding =
        std::make_unique<Binding>(frame, page, current_document(frame) + 1,
                                  ChannelDocument(std::string(frame_address(frame)), origin));
    g_object_set_data(G_OBJECT(frame), DOCUMENT_KEY, GUINT_TO_POINTER(binding->document));
    quiet_foreign_frame(context.get(), page, frame, origin);
    JSCValuePtr maker(jsc_context_evaluate(context.get(), CHANNEL_MAKER, -1));
    if (!maker || !jsc_value_is_function(maker.get())) return;
    // The sender owns its binding from here and frees it with itself.
    JSCValuePtr sender(jsc_value_new_function(
        context.get(), nullptr, G_CALLBACK(on_send), binding.release(), free_binding, G_TYPE_NONE,
        4, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
    JSCValuePtr function(
        jsc_value_function_call(maker.get(), JSC_TYPE_VALUE, sender.get(), G_TYPE_NONE));
    if (!function || !jsc_value_is_function(function.get())) return;
    JSCValuePtr global(jsc_context_get_global_object(context.get()));
    // Not writable, not configurable, not enumerable: a page cannot swap it.
    jsc_value_object_define_property_data(global.get(), protocol::IPC_FUNCTION,
                                          static_cast<JSCValuePropertyFlags>(0), function.get());
}

}  // namespace

void install_page_channel(WebKitScriptWorld* world) {
    g_signal_connect(world, "window-object-cleared", G_CALLBACK(on_window_object_cleared), nullptr);
}

}  // namespace shell::gtk
