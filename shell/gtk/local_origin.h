#pragma once
// The client's private local origin on WebKitGTK: the scheme of shell/assets.h, answered from the
// LocalAssetServer. Registered display-isolated, so that no page of another origin can show,
// frame or navigate to it, and secure, so that its pages may fetch over HTTPS.

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

#include "shell/assets.h"

namespace shell::gtk {

// Answers one request of the local origin.
using LocalResponder = std::function<HttpResponse(const LocalRequest& request)>;

// Registers the scheme on `context` and answers its requests from `server`, which must outlive
// the context. Call once per context, before any view of it loads a page.
void register_local_origin(WebKitWebContext* context, const LocalAssetServer& server);
// The same with any responder; the context keeps it until it is finalized.
void register_local_origin(WebKitWebContext* context, LocalResponder responder);

}  // namespace shell::gtk
