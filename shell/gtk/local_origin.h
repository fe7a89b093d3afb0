#pragma once
// The client's private local origin on WebKitGTK: a URI scheme of our own, answered from the
// LocalAssetServer. Registered display-isolated, so that no page of another origin can show,
// frame or navigate to it, and secure, so that its pages may fetch over HTTPS.

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

#include "shell/assets.h"

namespace shell::gtk {

inline constexpr std::string_view LOCAL_SCHEME = "ostrelia";
inline constexpr std::string_view LOCAL_HOST = "localhost";
// The origin's root, where the launcher page is served.
inline constexpr std::string_view LOCAL_ROOT_URL = "ostrelia://localhost/";

// Whether a document address is on the local origin: the scheme and host exactly, any path.
bool is_local_origin_uri(std::string_view uri);

// Answers one GET of the local origin, given the request path (still percent-encoded).
using LocalResponder = std::function<HttpResponse(std::string_view path)>;

// Registers the scheme on `context` and answers its requests from `server`, which must outlive
// the context. Call once per context, before any view of it loads a page.
void register_local_origin(WebKitWebContext* context, const LocalAssetServer& server);
// The same with any responder; the context keeps it until it is finalized.
void register_local_origin(WebKitWebContext* context, LocalResponder responder);

}  // namespace shell::gtk
