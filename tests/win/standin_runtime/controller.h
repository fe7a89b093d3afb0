#pragma once
// The controller: the view in its parent window, its bounds, zoom, background and keys.

#include "handlers.h"
#include "web_view.h"

namespace standin {

struct Controller {
    Header header;
    HWND parent;
    WebView* view = make_web_view();
    RECT bounds{};
    double zoom = 1.0;
    COREWEBVIEW2_COLOR background{255, 255, 255, 255};
    Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> keys;
    bool closed = false;
};

ICoreWebView2Controller* make_controller(HWND parent, const Outcome* outcome);

}  // namespace standin
