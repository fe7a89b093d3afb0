#include "window_chrome.h"

#include <gdk/gdkkeysyms.h>

#include <string>

#include "gobject_ptr.h"

namespace shell::gtk {

namespace {

// A quick first load shows no sign at all.
constexpr guint PROGRESS_SIGN_AFTER_MS = 700;

GdkRGBA rgba_of(const Rgb& colour) {
    return GdkRGBA{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0};
}

std::string css_colour(const Rgb& colour) {
    return "rgb(" + std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
           std::to_string(colour.blue) + ")";
}

void style(GtkWidget* widget, const std::string& css) {
    GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Lives as long as the overlay (object data); ends its timer and handlers when it goes.
struct ProgressSign {
    GtkWidget* spinner = nullptr;
    WebKitWebView* view = nullptr;
    guint timer = 0;
    bool done = false;

    void finish() {
        if (done) return;
        done = true;
        if (timer) g_source_remove(std::exchange(timer, 0));
        gtk_spinner_stop(GTK_SPINNER(spinner));
        gtk_widget_hide(spinner);
        if (!view) return;
        g_signal_handlers_disconnect_by_data(view, this);
        g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
        view = nullptr;
    }

    static gboolean on_timer(gpointer data) {
        auto* self = static_cast<ProgressSign*>(data);
        self->timer = 0;
        gtk_widget_show(self->spinner);
        gtk_spinner_start(GTK_SPINNER(self->spinner));
        return G_SOURCE_REMOVE;
    }
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
            static_cast<ProgressSign*>(data)->finish();
        }
    }
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*,
                                   gpointer data) {
        static_cast<ProgressSign*>(data)->finish();
        return FALSE;
    }
    static void on_view_destroyed(GtkWidget*, gpointer data) {
        static_cast<ProgressSign*>(data)->finish();
    }
    static void release(gpointer data) {
        auto* self = static_cast<ProgressSign*>(data);
        self->finish();
        delete self;
    }
};

Key key_of(guint keyval) {
    switch (keyval) {
        case GDK_KEY_F5:
            return Key::F5;
        case GDK_KEY_r:
        case GDK_KEY_R:
            return Key::R;
        case GDK_KEY_plus:
        case GDK_KEY_KP_Add:
            return Key::Plus;
        case GDK_KEY_equal:
            return Key::Equal;
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract:
            return Key::Minus;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
            return Key::Digit0;
        default:
            return Key::Other;
    }
}

}  // namespace

void prepare_view(WebKitWebView* view, const WindowLook& look) {
    if (look.background) {
        const GdkRGBA colour = rgba_of(*look.background);
        webkit_web_view_set_background_color(view, &colour);
    }
#ifdef SHELL_DEVELOPER_TOOLS
    // Development builds only: the page's console and "Inspect Element" in the context menu.
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
#endif
}

void prepare_window(GtkWidget* window, const WindowLook& look) {
    if (look.background)
        style(window, "* { background-color: " + css_colour(*look.background) + "; }");
}

GtkWidget* with_progress_sign(GtkWidget* view, const WindowLook& look) {
    GtkWidget* overlay = gtk_overlay_new();
    if (look.background)
        style(overlay, "* { background-color: " + css_colour(*look.background) + "; }");
    gtk_container_add(GTK_CONTAINER(overlay), view);

    auto* sign = new ProgressSign;
    sign->view = WEBKIT_WEB_VIEW(view);
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&sign->view));
    sign->spinner = gtk_spinner_new();
    gtk_widget_set_size_request(sign->spinner, 28, 28);
    gtk_widget_set_halign(sign->spinner, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(sign->spinner, GTK_ALIGN_CENTER);
    gtk_widget_set_no_show_all(sign->spinner, TRUE);
    style(sign->spinner, "* { color: rgba(255,255,255,0.55); background: none; }");
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), sign->spinner);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), sign->spinner, TRUE);

    g_signal_connect(view, "load-changed", G_CALLBACK(ProgressSign::on_load_changed), sign);
    g_signal_connect(view, "load-failed", G_CALLBACK(ProgressSign::on_load_failed), sign);
    g_signal_connect(view, "destroy", G_CALLBACK(ProgressSign::on_view_destroyed), sign);
    sign->timer = g_timeout_add(PROGRESS_SIGN_AFTER_MS, ProgressSign::on_timer, sign);
    g_object_set_data_full(G_OBJECT(overlay), "ostrelia-progress-sign", sign,
                           ProgressSign::release);
    return overlay;
}

KeyPress key_press_of(const GdkEventKey* event) {
    KeyPress press;
    press.key = key_of(event->keyval);
    press.ctrl = (event->state & GDK_CONTROL_MASK) != 0;
    press.shift = (event->state & GDK_SHIFT_MASK) != 0;
    press.alt = (event->state & GDK_MOD1_MASK) != 0;
    press.meta = (event->state & (GDK_META_MASK | GDK_SUPER_MASK)) != 0;
    // The same physical key on the shifted level, for layouts that put "+" or "0" there.
    guint shifted = 0;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
    if (gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, GDK_SHIFT_MASK,
                                            event->group, &shifted, nullptr, nullptr, nullptr)) {
        press.shifted = key_of(shifted);
    }
    return press;
}

}  // namespace shell::gtk
