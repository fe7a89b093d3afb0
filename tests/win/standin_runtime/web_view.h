#pragma once
// The web view: its main frame's navigations as the engine runs them, its events and its local
// resources.

#include <map>
#include <string>
#include <vector>

#include "com_object.h"
#include "frames.h"
#include "handlers.h"

namespace standin {

struct Settings {
    Header header;
};

ICoreWebView2Settings* make_settings();

// How the main frame's navigations end (the `answer` command).
struct Outcome {
    enum class Kind { Ok, Error, Http, Hold } kind = Kind::Ok;
    COREWEBVIEW2_WEB_ERROR_STATUS error = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    int status = 200;
    std::wstring length;
};

struct WebView {
    Header header;
    const Outcome* outcome = nullptr;
    std::wstring source = L"about:blank";
    UINT64 navigations = 0;
    int scripts = 0;
    std::vector<std::wstring> filters;
    ICoreWebView2Settings* settings = make_settings();
    Handlers<ICoreWebView2NavigationStartingEventHandler> navigation;
    Handlers<ICoreWebView2NavigationStartingEventHandler> frame_navigation;
    Handlers<ICoreWebView2ContentLoadingEventHandler> loading;
    Handlers<ICoreWebView2NavigationCompletedEventHandler> completed;
    Handlers<ICoreWebView2WebResourceResponseReceivedEventHandler> responses;
    Handlers<ICoreWebView2NewWindowRequestedEventHandler> new_window;
    Handlers<ICoreWebView2WebMessageReceivedEventHandler> messages;
    Handlers<ICoreWebView2WebResourceRequestedEventHandler> resources;
    Handlers<ICoreWebView2ProcessFailedEventHandler> failures;
    Handlers<ICoreWebView2FrameCreatedEventHandler> frames_created;
    Handlers<ICoreWebView2DownloadStartingEventHandler> downloads;
    Handlers<ICoreWebView2LaunchingExternalUriSchemeEventHandler> launching;
    Handlers<ICoreWebView2PermissionRequestedEventHandler> permissions;
    Handlers<ICoreWebView2ScriptDialogOpeningEventHandler> dialogs;
    Handlers<ICoreWebView2BasicAuthenticationRequestedEventHandler> authentications;
    Handlers<ICoreWebView2ContextMenuRequestedEventHandler> context_menus;
    std::map<int, ICoreWebView2Frame2*> frames;
};

ICoreWebView2* as_view(WebView* view);

// A main-frame navigation as the engine runs it: asked, then committed unless cancelled, and
// ended as the test's answer says (`honour_outcome`) or as a success. A navigation that a
// handler replaced by a newer one ends cancelled. `shown_as` is the view's source afterwards.
void navigate_main(WebView* view, const std::wstring& uri, bool redirected, bool user,
                   const char* cause, bool honour_outcome = true,
                   const std::wstring* shown_as = nullptr, const std::wstring& referrer = {});

void request_resource(WebView* view, const std::wstring& method, const std::wstring& uri,
                      std::map<std::wstring, std::wstring> headers);

WebView* make_web_view();

}  // namespace standin
