#pragma once
// What the window shows and hears around its page: the game's colour before the page paints,
// a discreet progress sign while the first page loads, the keys named for the portable core,
// and the web inspector of development builds.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>

#include "shell/context.h"
#include "shell/keys.h"

namespace shell::gtk {

// The engine settings of development builds, before the first load.
void prepare_view(WebKitWebView* view);

void set_view_background(WebKitWebView* view, const Rgb& colour);

// The window's own background in the game's colour: without accelerated compositing the view
// draws nothing until the page's first paint, and the window shows through.
void prepare_window(GtkWidget* window, const std::optional<Rgb>& background);

// The view inside an overlay that shows a small spinner, `size` logical pixels, once `delay` has
// passed, until hide_progress_sign. The overlay is what goes into the window.
GtkWidget* with_progress_sign(GtkWidget* view, const std::optional<Rgb>& background,
                              std::chrono::milliseconds delay, int size);
void hide_progress_sign(GtkWidget* overlay);

KeyPress key_press_of(const GdkEventKey* event);

}  // namespace shell::gtk
