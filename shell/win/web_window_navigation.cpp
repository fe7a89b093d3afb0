// A window's navigations as the runtime reports them, translated for the navigation policy: the
// main frame's, the sub-frames', new windows; and downloads, which are all refused.
#include "shell/navigation.h"
#include "web_window.h"
#include "wide.h"

namespace shell::win {

namespace {

std::string origin_of(std::string_view url) {
    auto parsed = weburl::parse(url);
    return parsed ? parsed->origin() : std::string("null");
}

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
            args->put_Handled(TRUE);  // never a second window
            auto self = alive.lock();
            if (self && *self) (*self)->new_window_requested(args);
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

// No page writes or replaces a file: every download is refused, as on Linux. The runtime's own
// launch of a scheme's handler (with its prompt) comes after a navigation the rules let through
// or never asked about: what the system opens, the navigation policy hands over itself.
void WebWindow::watch_downloads_and_launches(ICoreWebView2* view) {
    if (auto view18 = ComPtr<ICoreWebView2>::share(view).as<ICoreWebView2_18>()) {
        keep(subscribe<ICoreWebView2LaunchingExternalUriSchemeEventHandler>(
            view18.get(), &ICoreWebView2_18::add_LaunchingExternalUriScheme,
            &ICoreWebView2_18::remove_LaunchingExternalUriScheme,
            [](ICoreWebView2*, ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) -> HRESULT {
                args->put_Cancel(TRUE);
                return S_OK;
            }));
    }
    auto view4 = ComPtr<ICoreWebView2>::share(view).as<ICoreWebView2_4>();
    if (!view4) return;
    keep(subscribe<ICoreWebView2DownloadStartingEventHandler>(
        view4.get(), &ICoreWebView2_4::add_DownloadStarting,
        &ICoreWebView2_4::remove_DownloadStarting,
        [](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) -> HRESULT {
            args->put_Cancel(TRUE);
            args->put_Handled(TRUE);
            return S_OK;
        }));
}

void WebWindow::main_document_loading(ICoreWebView2* sender) {
    CoString source;
    sender->get_Source(source.put());
    committed_url_ = source.utf8();
    loading_url_.clear();
    ++main_document_;
}

NavigationAnswer WebWindow::answer(NavigationRequest& request) {
    if (!hwnd_) return NavigationAnswer::Stop;
    request.main_origin = committed_url_.empty() ? std::string() : origin_of(committed_url_);
    return answer_navigation(request, spec_.on_navigation);
}

// The runtime reports the main frame's navigations (new requests and their redirects) here, before
// any request leaves; sub-frames have an event of their own.
bool WebWindow::main_frame_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
    NavigationRequest request = navigation_request_of(args, NavigationFrame::Main);
    UINT64 id = 0;
    args->get_NavigationId(&id);
    if (hwnd_ && recovery_->own_navigation(request.target, id)) {
        loading_url_ = request.target;
        return true;
    }
    const bool go_on = answer(request) == NavigationAnswer::Load;
    if (go_on) {
        loading_url_ = request.target;
        recovery_->navigation_started(id, request.target);
    }
    return go_on;
}

// Frames load as their page asks, but a remote document may not frame the local origin (the
// scheme is the client's, like a display-isolated scheme on Linux).
bool WebWindow::sub_frame_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
    NavigationRequest request = navigation_request_of(args, NavigationFrame::Sub);
    if (is_local_origin_url(request.target) && !is_local_origin_url(committed_url_)) return false;
    return answer(request) == NavigationAnswer::Load;
}

// The runtime names the document that asked for the window.
void WebWindow::new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* args) {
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
        request.requester_origin = origin_of(source.utf8());
    }
    if (answer(request) == NavigationAnswer::ShowInWindow && view_) {
        view_->Navigate(to_wide(request.target).c_str());
    }
}

}  // namespace shell::win
