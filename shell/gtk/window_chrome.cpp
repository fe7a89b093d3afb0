/*
 * Colours the native window and web view, lays a delayed spinner over the view, and turns GDK key
 * events into the portable core's key presses. Colours go to the view as GdkRGBA and to widgets as
 * CSS text. The spinner's state hangs on the overlay as object data, so callers need to keep only
 * the overlay to hide the sign later. Hiding, the spinner's destruction and the overlay's release
 * can each end the sign; they share its timer id and done flag, so that whichever comes first
 * leaves the others nothing to undo.
 */
#include "window_chrome.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <string>

#include "gobject_ptr.h"
#include "shell/window_session.h"

namespace shell::gtk {

namespace {

constexpr char PROGRESS_SIGN_KEY[] = "ostrelia-progress-sign";

// Scales each channel from 0..255 to GDK's 0..1, so 51 becomes 0.2; the result is fully opaque.
GdkRGBA rgba_of(const Rgb& colour) {
    return GdkRGBA{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0};
}

std::string css_colour(const Rgb& colour) {
    return "rgb(" + std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
           std::to_string(colour.blue) + ")";
}

// The opacity written out by hand: the locale's decimal separator must not reach the CSS.
std::string css_colour(const Rgb& colour, int opacity_percent) {
    // Whole and fractional parts are written separately, with a zero before a single digit: 5
    // gives "0.05", 60 gives "0.60" and 100 gives "1.00".
    const int hundredths = std::clamp(opacity_percent, 0, 100);
    return "rgba(" + std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
           std::to_string(colour.blue) + "," + std::to_string(hundredths / 100) + "." +
           (hundredths % 100 < 10 ? "0" : "") + std::to_string(hundredths % 100) + ")";
}

// The provider is added to this widget's context alone, so the "*" selector does not reach its
// children. The context takes its own reference, which keeps the provider alive after the local
// pointer goes.
void style(GtkWidget* widget, const std::string& css) {
    GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Lives as long as the overlay (object data); ends its timer when it goes.
struct ProgressSign {
    GtkWidget* spinner = nullptr;
    guint timer = 0;
    bool done = false;

    void finish() {
        // Once the spinner is destroyed this flag is already set, so the later call from release
        // leaves the dead widget alone.
        if (done) return;
        done = true;
        // Hiding before the delay has passed cancels the timer, and the spinner is then not shown
        // at all.
        if (timer) g_source_remove(std::exchange(timer, 0));
        gtk_spinner_stop(GTK_SPINNER(spinner));
        gtk_widget_hide(spinner);
    }

    static gboolean on_timer(gpointer data) {
        auto* self = static_cast<ProgressSign*>(data);
        // Returning G_SOURCE_REMOVE ends the source, so its id is cleared first; otherwise finish
        // would try to remove a source that no longer exists.
        self->timer = 0;
        gtk_widget_show(self->spinner);
        gtk_spinner_start(GTK_SPINNER(self->spinner));
        return G_SOURCE_REMOVE;
    }
    // The overlay destroys its children before it lets its data go: the sign ends with the
    // spinner, so that nothing touches a destroyed widget.
    static void on_spinner_destroyed(GtkWidget*, gpointer data) {
        auto* self = static_cast<ProgressSign*>(data);
        if (self->timer) g_source_remove(std::exchange(self->timer, 0));
        self->done = true;
    }
    static void release(gpointer data) {
        auto* self = static_cast<ProgressSign*>(data);
        self->finish();
        delete self;
    }
};

// Letter case follows Shift and Caps Lock, so both forms of R count. Keypad keys map to their
// main-block equivalents, while plus and equal stay distinct.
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
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
            return Key::Left;
        case GDK_KEY_Back:
            return Key::BrowserBack;
        default:
            return Key::Other;
    }
}

}  // namespace

void set_view_background(WebKitWebView* view, const Rgb& colour) {
    const GdkRGBA rgba = rgba_of(colour);
    webkit_web_view_set_background_color(view, &rgba);
}

void prepare_view([[maybe_unused]] WebKitWebView* view) {
#ifdef SHELL_DEVELOPER_TOOLS
    // Development builds only: the page's console and "Inspect Element" in the context menu.
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
#endif
}

void prepare_window(GtkWidget* window, const std::optional<Rgb>& background) {
    if (background) style(window, "* { background-color: " + css_colour(*background) + "; }");
}

GtkWidget* with_progress_sign(GtkWidget* view, const std::optional<Rgb>& background,
                              std::chrono::milliseconds delay, int size) {
    GtkWidget* overlay = gtk_overlay_new();
    if (background) style(overlay, "* { background-color: " + css_colour(*background) + "; }");
    gtk_container_add(GTK_CONTAINER(overlay), view);

    auto* sign = new ProgressSign;
    sign->spinner = gtk_spinner_new();
    gtk_widget_set_size_request(sign->spinner, size, size);
    gtk_widget_set_halign(sign->spinner, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(sign->spinner, GTK_ALIGN_CENTER);
    // Keeps a gtk_widget_show_all on the window from revealing the spinner before its delay is
    // over.
    gtk_widget_set_no_show_all(sign->spinner, TRUE);
    style(sign->spinner,
          "* { color: " + css_colour(PROGRESS_SIGN_INK, PROGRESS_SIGN_INK_OPACITY_PERCENT) +
              "; background: none; }");
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), sign->spinner);
    // Lets pointer events over the spinner reach the page beneath.
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), sign->spinner, TRUE);

    g_signal_connect(sign->spinner, "destroy", G_CALLBACK(ProgressSign::on_spinner_destroyed),
                     sign);
    sign->timer = g_timeout_add(static_cast<guint>(delay.count()), ProgressSign::on_timer, sign);
    // From here the overlay owns the sign, and release deletes it.
    g_object_set_data_full(G_OBJECT(overlay), PROGRESS_SIGN_KEY, sign, ProgressSign::release);
    return overlay;
}

void hide_progress_sign(GtkWidget* overlay) {
    auto* sign =
        static_cast<ProgressSign*>(g_object_get_data(G_OBJECT(overlay), PROGRESS_SIGN_KEY));
    // Null when the overlay carries no sign; a repeated call returns early in finish.
    if (sign) sign->finish();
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
    // Keeps the event's layout group and changes only the level. On a US layout the "=" key gives
    // Equal with shifted Plus; on a French one the "à" key gives Other with shifted Digit0. When
    // the translation fails, shifted keeps its default.
    if (gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, GDK_SHIFT_MASK,
                                            event->group, &shifted, nullptr, nullptr, nullptr)) {
        press.shifted = key_of(shifted);
    }
    return press;
}

}  // namespace shell::gtk
