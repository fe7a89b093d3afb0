#pragma once
// What the window shows and hears around its page: the game's colour before the page paints,
// a discreet progress sign while the first page loads, the keys named for the portable core,
// and the web inspector of development builds.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/context.h"
#include "shell/keys.h"

namespace shell::gtk {

// Background colour and engine settings, before the first load.
void prepare_view(WebKitWebView* view, const WindowLook& look);

// The window's own background in the game's colour: without accelerated compositing the view
// draws nothing until the page's first paint, and the window shows through.
void prepare_window(GtkWidget* window, const WindowLook& look);

// The view inside an overlay that shows a small spinner once the first page has been loading
// for a moment, until it is committed or fails. The overlay is what goes into the window.
GtkWidget* with_progress_sign(GtkWidget* view, const WindowLook& look);

KeyPress key_press_of(const GdkEventKey* event);

}  // namespace shell::gtk
