#pragma once
// The navigation gate's hooks in the web process: every request of a main-frame navigation is
// put to the UI process before it leaves (protocol in ../webext_protocol.h).

#include <webkit2/webkit-web-extension.h>

#include "gate_client.h"

namespace shell::gtk {

// Watches the requests of `page`; `gate` (which may be null: then every main-frame request is
// stopped) must outlive the page.
void watch_navigations(WebKitWebPage* page, GateClient* gate);

}  // namespace shell::gtk
