#pragma once
// Navigation decisions: what a window's navigation handler sees, and how a back end asks it.

#include <functional>
#include <string_view>

#include "shell/access.h"
#include "weburl/url.h"

namespace shell {

// Called on the main thread before a top-level navigation of the window starts (new document,
// redirect, or a request to open a new window): true lets it go on, false stops it.
using NavigationHandler = std::function<bool(const weburl::Url&)>;

// The target as text (as the web engine reports it) put to the handler. A target that does not
// parse is refused without asking; no handler allows everything.
bool decide_navigation(const NavigationHandler& handler, std::string_view target);

// The caller of a page call, from the address of the calling frame's document as the web engine
// knows it natively: Local on the local origin's scheme, otherwise Remote with the full address.
CallOrigin call_origin_for_document(std::string_view document_url, std::string_view local_scheme);

}  // namespace shell
