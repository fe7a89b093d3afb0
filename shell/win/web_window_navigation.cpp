// A window's navigations as the runtime reports them, translated for the window's session: the
// main frame's, the sub-frames', new windows, and downloads.
#include "shell/assets.h"
#include "shell/navigation.h"
#include "web_window.h"
#include "wide.h"

namespace shell::win {

namespace {

// The record of a navigation as the runtime reports it, for a frame of the given kind.
NavigationRequest navigation_request_of(ICoreWebView2NavigationStartingEventArgs* args,
                                        NavigationFrame frame) {
    CoString uri;
    args->get_Uri(uri.put());
    BOOL redirected = FALSE;
    args->get_IsRedirected(&redirected);
    NavigationRequest request;
    request.target = uri.utf8();
    request.frame = frame;
    if (redirected) {
        request.kind = NavigationKind::Redirect;
    } else if (shown_without_request(request.target)) {
        request.kind = NavigationKind::WithoutRequest;
    } else {
        request.kind = frame == NavigationFrame::Main ? NavigationKind::MainFrameRequest
                                                      : NavigationKind::SubFrame;
    }
    return request;
}

}  // namespace

void WebWindow::watch_navigation(ICoreWebView2* view) {
    std::weak_ptr<WebWindow*> alive = self_;
    // A navigation is cancelled unless the window lets it through, even once the window is gone.
    using Decide = bool (WebWindow::*)(ICoreWebView2NavigationStartingEventArgs*);
    const auto gate = [alive](Decide decide) {
        return [alive, decide](ICoreWebView2*,
                               ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            auto self = alive.lock();
            const bool go_on = self && *self && ((**self).*decide)(args);
            if (!go_on) args->put_Cancel(TRUE);
            return S_OK;
        };
    };
    keep(subscribe<ICoreWebView2NavigationStartingEventHandler>(
        view, &ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting,
        gate(&WebWindow::main_frame_navigation)));
    keep(subscribe<ICoreWebView2NavigationStartingEventHandler>(
        view, &ICoreWebView2::add_FrameNavigationStarting,
        &ICoreWebView2::remove_FrameNavigationStarting, gate(&WebWindow::sub_frame_navigation)));
    keep(subscribe<ICoreWebView2NewWindowRequestedEventHandler>(
        view, &ICoreWebView2::add_NewWindowRequested, &ICoreWebView2::remove_NewWindowRequested,
        [alive](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
            // Handled, the runtime opens no window of its own.
            auto self = alive.lock();
            const bool go_on = self && *self && (*self)->new_window_requested(args);
            args->put_Handled(go_on ? FALSE : TRUE);
            return S_OK;
        }));
    keep(subscribe<ICoreWebView2ContentLoadingEventHandler>(
        view, &ICoreWebView2::add_ContentLoading, &ICoreWebView2::remove_ContentLoading,
        while_alive([](WebWindow& window, ICoreWebView2* sender,
                       ICoreWebView2ContentLoadingEventArgs* args) {
            window.main_document_loading(sender);
            window.main_frame_committed(args);
        })));
}

// A download, and the runtime's own launch of a scheme's handler, are cancelled unless the
// session allows them, even once the window is gone.
void WebWindow::watch_downloads_and_launches(ICoreWebView2* view) {
    std::weak_ptr<WebWindow*> alive = self_;
    if (auto view18 = ComPtr<ICoreWebView2>::share(view).as<ICoreWebView2_18>()) {
        keep(subscribe<ICoreWebView2LaunchingExternalUriSchemeEventHandler>(
            view18.get(), &ICoreWebView2_18::add_LaunchingExternalUriScheme,
            &ICoreWebView2_18::remove_LaunchingExternalUriScheme,
            [alive](ICoreWebView2*,
                    ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) -> HRESULT {
                auto self = alive.lock();
                const bool go_on = self && *self && (*self)->scheme_launch_asked(args);
                args->put_Cancel(go_on ? FALSE : TRUE);
                return S_OK;
            }));
    }
    auto view4 = ComPtr<ICoreWebView2>::share(view).as<ICoreWebView2_4>();
    if (!view4) return;
    keep(subscribe<ICoreWebView2DownloadStartingEventHandler>(
        view4.get(), &ICoreWebView2_4::add_DownloadStarting,
        &ICoreWebView2_4::remove_DownloadStarting,
        [alive](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) -> HRESULT {
            auto self = alive.lock();
            const bool go_on = self && *self && (*self)->download_asked(args);
            args->put_Cancel(go_on ? FALSE : TRUE);
            args->put_Handled(TRUE);
            return S_OK;
        }));
}

bool WebWindow::download_asked(ICoreWebView2DownloadStartingEventArgs* args) {
    DownloadAsked asked;
    ComPtr<ICoreWebView2DownloadOperation> operation;
    if (SUCCEEDED(args->get_DownloadOperation(operation.put())) && operation) {
        CoString uri;
        operation->get_Uri(uri.put());
        asked.address = uri.utf8();
    }
    return tell(asked);
}

bool WebWindow::scheme_launch_asked(ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
    CoString uri;
    args->get_Uri(uri.put());
    return tell(SchemeLaunchAsked{uri.utf8()});
}

void WebWindow::main_document_loading(ICoreWebView2* sender) {
    CoString source;
    sender->get_Source(source.put());
    loading_url_.clear();
    main_address_ = source.utf8();
}

// The runtime reports the main frame's navigations (new requests and their redirects) here, before
// any request leaves; sub-frames have an event of their own.
bool WebWindow::main_frame_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
    NavigationRequest request = navigation_request_of(args, NavigationFrame::Main);
    // Who asks is known by the request's referrer where it has one; without one, the session
    // knows whether any frame of another origin that the player acted in may have.
    ComPtr<ICoreWebView2HttpRequestHeaders> headers;
    BOOL has_referrer = FALSE;
    CoString referrer;
    if (SUCCEEDED(args->get_RequestHeaders(headers.put())) && headers &&
        SUCCEEDED(headers->Contains(L"Referer", &has_referrer)) && has_referrer &&
        SUCCEEDED(headers->GetHeader(L"Referer", referrer.put())) && referrer) {
        request.requester_origin = document_origin(referrer.utf8());
    }
    UINT64 id = 0;
    args->get_NavigationId(&id);
    if (!hwnd_) return false;
    if (navigations_.own_navigation(request.target, id)) {
        loading_url_ = request.target;
        return true;
    }
    const bool go_on = tell(NavigationAsked{request, id});
    if (go_on) {
        loading_url_ = request.target;
        navigations_.navigation_started(id, request.target);
    }
    return go_on;
}

bool WebWindow::sub_frame_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
    return hwnd_ && tell(NavigationAsked{navigation_request_of(args, NavigationFrame::Sub)});
}

// Whether the asking frame's document is of an origin: a sub-frame's only when its document said
// so with the window's key (one inside a frame, whose channel this window never hears, cannot);
// the main frame's, or that of a frame an older runtime does not name, by its address.
bool WebWindow::asked_from_origin(ICoreWebView2FrameInfo* asking) const {
    auto detailed = ComPtr<ICoreWebView2FrameInfo>::share(asking).as<ICoreWebView2FrameInfo2>();
    UINT32 runtime_id = 0;
    if (!detailed || FAILED(detailed->get_FrameId(&runtime_id))) return true;
    for (const auto& entry : frames_) {
        if (entry.second->runtime_id == runtime_id) return entry.second->keyed_document;
    }
    COREWEBVIEW2_FRAME_KIND kind = COREWEBVIEW2_FRAME_KIND_UNKNOWN;
    if (FAILED(detailed->get_FrameKind(&kind))) return true;
    return kind == COREWEBVIEW2_FRAME_KIND_MAIN_FRAME || kind == COREWEBVIEW2_FRAME_KIND_UNKNOWN;
}

// The runtime names the document that asked for the window.
bool WebWindow::new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* args) {
    CoString uri;
    args->get_Uri(uri.put());
    NavigationRequest request;
    request.kind = NavigationKind::OpenWindow;
    request.target = uri.utf8();
    auto detailed = ComPtr<ICoreWebView2NewWindowRequestedEventArgs>::share(args)
                        .as<ICoreWebView2NewWindowRequestedEventArgs3>();
    ComPtr<ICoreWebView2FrameInfo> source_frame;
    if (detailed && SUCCEEDED(detailed->get_OriginalSourceFrameInfo(source_frame.put())) &&
        source_frame) {
        CoString source;
        source_frame->get_Source(source.put());
        const std::string address = source.utf8();
        request.requester_origin =
            requester_origin({address, !asked_from_origin(source_frame.get())});
    }
    return hwnd_ && tell(NavigationAsked{request});
}

}  // namespace shell::win
