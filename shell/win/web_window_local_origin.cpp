// The client's local origin in a window: the runtime's requests of the local scheme, answered from
// the LocalAssetServer with what the runtime tells of their requester.
#include <shlwapi.h>

#include "shell/assets.h"
#include "shell/local_requester.h"
#include "web_window.h"
#include "wide.h"

namespace shell::win {

void WebWindow::watch_local_origin(ICoreWebView2* view) {
    const std::wstring filter = to_wide(std::string(LOCAL_SCHEME) + "://*");
    view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    keep(subscribe<ICoreWebView2WebResourceRequestedEventHandler>(
        view, &ICoreWebView2::add_WebResourceRequested, &ICoreWebView2::remove_WebResourceRequested,
        while_alive(
            [](WebWindow& window, ICoreWebView2*,
               ICoreWebView2WebResourceRequestedEventArgs* args) { window.serve_local(args); })));
}

// What the runtime tells of a request's requester: its Origin and Referer headers, and the view's
// main-frame document (the one being loaded while the main frame navigates).
LocalRequester WebWindow::requester_of(ComPtr<ICoreWebView2WebResourceRequest>& request) const {
    LocalRequester requester;
    ComPtr<ICoreWebView2HttpRequestHeaders> headers;
    if (SUCCEEDED(request->get_Headers(headers.put())) && headers) {
        const auto header = [&headers](const wchar_t* name) -> std::optional<std::string> {
            BOOL present = FALSE;
            if (FAILED(headers->Contains(name, &present)) || !present) return std::nullopt;
            CoString value;
            if (FAILED(headers->GetHeader(name, value.put()))) return std::nullopt;
            return value.utf8();
        };
        requester.origin = header(L"Origin");
        requester.referrer = header(L"Referer");
    }
    requester.view_document = loading_url_.empty() ? main_address_ : loading_url_;
    return requester;
}

void WebWindow::serve_local(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return;
    CoString uri;
    request->get_Uri(uri.put());
    CoString method;
    request->get_Method(method.put());
    const std::string verb = method ? method.utf8() : std::string("GET");
    const HttpResponse response =
        services_.assets.answer({verb, uri.utf8(), requester_of(request)});

    std::wstring headers;
    for (const auto& [name, value] : response.headers) {
        headers += to_wide(name) + L": " + to_wide(value) + L"\r\n";
    }
    ComPtr<IStream> body = ComPtr<IStream>::adopt(
        SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                          static_cast<UINT>(response.body.size())));
    ComPtr<ICoreWebView2WebResourceResponse> reply;
    const std::wstring reason = to_wide(response.reason);
    if (FAILED(services_.environment->CreateWebResourceResponse(
            body.get(), response.status, reason.c_str(), headers.c_str(), reply.put()))) {
        return;
    }
    args->put_Response(reply.get());
}

}  // namespace shell::win
