// Dialogs, print, windows, and links and forms aimed elsewhere, of foreign frames: answered as a
// blocked dialog or pop-up answers, before the document's scripts run.
#include "quiet_frames.h"

#include <glib.h>

#include <optional>

#include "../gobject_ptr.h"
#include "../webext_protocol.h"
#include "shell/frame_rules.h"

namespace shell::gtk {

namespace {

constexpr char MAIN_ORIGIN_KEY[] = "ostrelia-main-origin";
constexpr char FOREIGN_ACTED_KEY[] = "ostrelia-foreign-frame-acted";

// The UI process hears of the first act per main document (its file chooser depends on it).
void on_foreign_frame_acted(gpointer data) {
    GObjectPtr<WebKitWebPage> page = static_cast<WeakRef<WebKitWebPage>*>(data)->get();
    if (!page || foreign_frame_acted(page.get())) return;
    g_object_set_data(G_OBJECT(page.get()), FOREIGN_ACTED_KEY, GINT_TO_POINTER(1));
    webkit_web_page_send_message_to_view(
        page.get(), webkit_user_message_new(protocol::FOREIGN_FRAME_ACTED_MESSAGE, nullptr),
        nullptr, nullptr, nullptr);
}

void free_page_ref(gpointer data) {
    delete static_cast<WeakRef<WebKitWebPage>*>(data);
}

void free_origin(gpointer data) {
    delete static_cast<weburl::Origin*>(data);
}

bool has_foreign_ancestor(JSCContext* context) {
    GObjectPtr<JSCValue> found(jsc_context_evaluate(context, HAS_FOREIGN_ANCESTOR_SCRIPT, -1));
    jsc_context_clear_exception(context);
    return !found || !jsc_value_is_boolean(found.get()) || jsc_value_to_boolean(found.get());
}

void watch_acts(JSCContext* context, WebKitWebPage* page) {
    GObjectPtr<JSCValue> watch(jsc_context_evaluate(context, WATCH_PLAYER_ACTS_SCRIPT, -1));
    // The function owns its weak reference to the page and frees it with itself.
    GObjectPtr<JSCValue> acted(
        jsc_value_new_function(context, nullptr, G_CALLBACK(on_foreign_frame_acted),
                               new WeakRef<WebKitWebPage>(page), free_page_ref, G_TYPE_NONE, 0));
    GObjectPtr<JSCValue> global(jsc_context_get_global_object(context));
    if (watch && jsc_value_is_function(watch.get())) {
        GObjectPtr<JSCValue> done(jsc_value_function_call(
            watch.get(), JSC_TYPE_VALUE, global.get(), JSC_TYPE_VALUE, acted.get(), G_TYPE_NONE));
    }
    jsc_context_clear_exception(context);
}

}  // namespace

bool foreign_frame_acted(WebKitWebPage* page) {
    return g_object_get_data(G_OBJECT(page), FOREIGN_ACTED_KEY) != nullptr;
}

weburl::Origin security_origin(JSCContext* context) {
    GObjectPtr<JSCValue> origin(jsc_context_evaluate(context, "self.origin", -1));
    GCharPtr text(origin && jsc_value_is_string(origin.get()) ? jsc_value_to_string(origin.get())
                                                              : nullptr);
    return text ? weburl::parse_origin(text.get()) : weburl::Origin::opaque();
}

void quiet_foreign_frame(JSCContext* context, WebKitWebPage* page, WebKitFrame* frame,
                         const weburl::Origin& origin) {
    if (webkit_frame_is_main_frame(frame)) {
        // The page owns the main document's origin and frees it with itself or the next one.
        g_object_set_data_full(G_OBJECT(page), MAIN_ORIGIN_KEY, new weburl::Origin(origin),
                               free_origin);
        g_object_set_data(G_OBJECT(page), FOREIGN_ACTED_KEY, nullptr);  // a new main document
        return;
    }
    const auto* main =
        static_cast<const weburl::Origin*>(g_object_get_data(G_OBJECT(page), MAIN_ORIGIN_KEY));
    const SubFrameTreatment treatment = treat_sub_frame(main ? std::optional(*main) : std::nullopt,
                                                        origin, has_foreign_ancestor(context));
    if (treatment.quieted) {
        GObjectPtr<JSCValue> done(jsc_context_evaluate(context, QUIET_FRAME_SCRIPT, -1));
        jsc_context_clear_exception(context);
    }
    if (treatment.acts_heard) watch_acts(context, page);
}

}  // namespace shell::gtk
