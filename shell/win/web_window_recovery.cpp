// The runtime's reports of the main frame's loads, responses and processes, as facts of the
// window's session, and the failure page put in the view.
#include "web_window.h"
#include "wide.h"

namespace shell::win {

void WebWindow::watch_recovery(ICoreWebView2* view) {
    keep(subscribe<ICoreWebView2NavigationCompletedEventHandler>(
        view, &ICoreWebView2::add_NavigationCompleted, &ICoreWebView2::remove_NavigationCompleted,
        while_alive(
            [](WebWindow& window, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                UINT64 id = 0;
                BOOL success = FALSE;
                COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
                args->get_NavigationId(&id);
                args->get_IsSuccess(&success);
                args->get_WebErrorStatus(&status);
                auto target = window.navigations_.failed_target(id);
                if (success || !target) return;
                LoadFailed failed;
                failed.kind = failure_kind_of(status);
                failed.cause = web_error_cause(status);
                failed.detail = web_error_detail(status);
                failed.address = *target;
                window.tell(failed);
            })));
    keep(subscribe<ICoreWebView2ProcessFailedEventHandler>(
        view, &ICoreWebView2::add_ProcessFailed, &ICoreWebView2::remove_ProcessFailed,
        while_alive(
            [](WebWindow& window, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                window.process_failed(args);
            })));
    // The main frame's response, for a server error that shows nothing (an older runtime
    // without this event shows the engine's own error page there).
    auto view2 = ComPtr<ICoreWebView2>::share(view).as<ICoreWebView2_2>();
    if (!view2) return;
    keep(subscribe<ICoreWebView2WebResourceResponseReceivedEventHandler>(
        view2.get(), &ICoreWebView2_2::add_WebResourceResponseReceived,
        &ICoreWebView2_2::remove_WebResourceResponseReceived,
        while_alive([](WebWindow& window, ICoreWebView2*,
                       ICoreWebView2WebResourceResponseReceivedEventArgs* args) {
            window.response_received(args);
        })));
}

void WebWindow::process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    args->get_ProcessFailedKind(&kind);
    COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
    if (auto detailed = ComPtr<ICoreWebView2ProcessFailedEventArgs>::share(args)
                            .as<ICoreWebView2ProcessFailedEventArgs2>()) {
        detailed->get_Reason(&reason);
    }
    tell(process_ended(kind, reason));
}

void WebWindow::response_received(ICoreWebView2WebResourceResponseReceivedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    ComPtr<ICoreWebView2WebResourceResponseView> response;
    if (FAILED(args->get_Request(request.put())) || !request ||
        FAILED(args->get_Response(response.put())) || !response) {
        return;
    }
    CoString uri;
    request->get_Uri(uri.put());
    int status = 0;
    response->get_StatusCode(&status);
    std::optional<std::string> length;
    ComPtr<ICoreWebView2HttpResponseHeaders> headers;
    BOOL present = FALSE;
    if (SUCCEEDED(response->get_Headers(headers.put())) && headers &&
        SUCCEEDED(headers->Contains(L"Content-Length", &present)) && present) {
        CoString value;
        if (SUCCEEDED(headers->GetHeader(L"Content-Length", value.put()))) length = value.utf8();
    }
    if (!navigations_.is_current_document(uri.utf8())) return;
    // The runtime shows the response whatever the answer: the failure page replaces it at once.
    tell(ResponseArrived{uri.utf8(), status, declared_length(length), false});
}

void WebWindow::main_frame_committed(ICoreWebView2ContentLoadingEventArgs* args) {
    UINT64 id = 0;
    BOOL error_page = FALSE;
    args->get_NavigationId(&id);
    args->get_IsErrorPage(&error_page);
    MainFrameCommitted committed;
    committed.address = main_address_;
    BOOL can_go_back = FALSE;
    if (view_) view_->get_CanGoBack(&can_go_back);
    committed.can_go_back = can_go_back != FALSE;
    // The document of a navigation left behind is no page of the window's: nothing follows.
    committed.engine_error_page = error_page != FALSE || !navigations_.counts(id);
    tell(committed);
}

// In place of the page, without its address: the document NavigateToString makes runs no
// script of its own and is of no origin a page call could use. The identity the session drew
// goes in a comment, which changes nothing shown.
void WebWindow::show_failure_page(const std::string& markup, const std::string& identity) {
    if (!view_) return;
    const std::string marked = identity.empty() ? std::string() : "<!-- " + identity + " -->";
    navigations_.failure_page_requested(marked);
    const std::wstring wide = to_wide(marked + markup);
    view_->NavigateToString(wide.c_str());
}

}  // namespace shell::win
