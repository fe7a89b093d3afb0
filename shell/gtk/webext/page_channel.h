#pragma once
// The page channel in the web process: window.__OSTRELIA_IPC__ in every frame, which carries a
// page's message to the UI process as sent by that frame's document and settles its promise with
// the reply (protocol in ../webext_protocol.h).

#include <webkit2/webkit-web-extension.h>

namespace shell::gtk {

// Gives every frame of `world` the function, before any of the frame's own scripts run.
void install_page_channel(WebKitScriptWorld* world);

}  // namespace shell::gtk
