/*
 * Declares the state behind three WebView2 interfaces; each struct starts with a Header so that
 * its address can pass as the interface pointer its factory returns.
 */
#pragma once
// Sub-frames, their creation and downloads.

#include <string>

#include "com_object.h"
#include "handlers.h"

namespace standin {

struct Frame {
    Header header;
    int number;
    std::wstring name;
    Handlers<ICoreWebView2FrameWebMessageReceivedEventHandler> messages;
    Handlers<ICoreWebView2FrameContentLoadingEventHandler> loading;
    Handlers<ICoreWebView2FrameDestroyedEventHandler> destroyed;
    Handlers<ICoreWebView2FrameNavigationStartingEventHandler> navigation;
    bool gone = false;
};

ICoreWebView2Frame2* make_frame(int number, std::wstring name);

struct DownloadArgs {
    Header header;
    BOOL cancel = FALSE;
    BOOL handled = FALSE;
};

ICoreWebView2DownloadStartingEventArgs* make_download_args();

struct FrameCreatedArgs {
    Header header;
    // Held as given, with no reference added by the factory; get_Frame adds one for its caller.
    ICoreWebView2Frame* frame;
};

ICoreWebView2FrameCreatedEventArgs* make_frame_created_args(ICoreWebView2Frame* frame);

}  // namespace standin
