#pragma once
// Frames of another origin than the main document's get no dialog, no print and no window, by a
// script, a link or a form (the UI process cannot tell which frame asks for them), and the gate
// hears when the player acts in one.

#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include "weburl/origin.h"

namespace shell::gtk {

// The document's security origin, read before its own scripts run, which could change what
// `self.origin` answers.
weburl::Origin security_origin(JSCContext* context);

// Run as the frame's window object is made: remembers the main document's origin, and quiets a
// frame whose document is not of it (an opaque one never is).
void quiet_foreign_frame(JSCContext* context, WebKitWebPage* page, WebKitFrame* frame,
                         const weburl::Origin& origin);

// Whether the player has clicked or pressed a key, since the page's main document was made, in
// a frame that quiet_foreign_frame quieted or in one inside such a frame: the quieted frame may
// navigate the main frame from then on.
bool foreign_frame_acted(WebKitWebPage* page);

}  // namespace shell::gtk
