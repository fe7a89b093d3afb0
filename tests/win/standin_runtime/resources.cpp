/*
 * Builds the request, response and event objects for resource loads, and reads response bodies
 * back. A request owns a headers object made along with it; the event args only point at the
 * request and response they are given, and most getters add a reference for the caller. The
 * client's answer to a resource request arrives through put_Response and stays on the args for the
 * code that fired the event. Header lookups scan a map without regard to case and report a missing
 * name as an error or as FALSE.
 */
#include "resources.h"

namespace standin {

namespace {

// Scans instead of calling find(), because the map orders its keys with regard to case. Of two
// keys that differ only in case, the first in map order wins. The result points into the map and
// lasts only as long as that entry; a null name matches nothing.
const std::wstring* find_header(ICoreWebView2HttpRequestHeaders* headers, LPCWSTR name) {
    for (const auto& [key, value] : self<RequestHeaders>(headers)->values) {
        if (name && _wcsicmp(key.c_str(), name) == 0) return &value;
    }
    return nullptr;
}

}  // namespace

ICoreWebView2HttpRequestHeaders* make_request_headers(std::map<std::wstring, std::wstring> values) {
    static const ICoreWebView2HttpRequestHeadersVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2HttpRequestHeadersVtbl>();
        using H = ICoreWebView2HttpRequestHeaders;
        v.GetHeader = [](H* This, LPCWSTR name, LPWSTR* out) {
            const std::wstring* value = find_header(This, name);
            // A missing header is a failure result (0x80070490), not an empty string, and out is
            // left untouched.
            if (!value) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
            return co_string(*value, out);
        };
        v.Contains = [](H* This, LPCWSTR name, BOOL* out) {
            *out = find_header(This, name) != nullptr;
            return S_OK;
        };
        return v;
    }();
    auto* headers = new RequestHeaders();
    headers->header = {&vtbl, 1, {&IID_ICoreWebView2HttpRequestHeaders}};
    headers->values = std::move(values);
    return reinterpret_cast<ICoreWebView2HttpRequestHeaders*>(headers);
}

ICoreWebView2WebResourceRequest* make_request(std::wstring method, std::wstring uri,
                                              std::map<std::wstring, std::wstring> headers) {
    static const ICoreWebView2WebResourceRequestVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2WebResourceRequestVtbl>();
        v.get_Uri = [](ICoreWebView2WebResourceRequest* This, LPWSTR* out) {
            return co_string(self<Request>(This)->uri, out);
        };
        v.get_Method = [](ICoreWebView2WebResourceRequest* This, LPWSTR* out) {
            return co_string(self<Request>(This)->method, out);
        };
        // Each call returns the same headers object, with one more reference for the caller.
        v.get_Headers = [](ICoreWebView2WebResourceRequest* This,
                           ICoreWebView2HttpRequestHeaders** out) {
            *out = self<Request>(This)->headers;
            add_ref(*out);
            return S_OK;
        };
        return v;
    }();
    // The fields are filled in declaration order, uri before method, although the parameters come
    // the other way round. Both are wide strings, so a swap would still compile.
    auto* request = new Request{{&vtbl, 1, {&IID_ICoreWebView2WebResourceRequest}},
                                std::move(uri),
                                std::move(method),
                                make_request_headers(std::move(headers))};
    return reinterpret_cast<ICoreWebView2WebResourceRequest*>(request);
}

ICoreWebView2WebResourceRequestedEventArgs* make_resource_args(
    ICoreWebView2WebResourceRequest* request) {
    static const ICoreWebView2WebResourceRequestedEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2WebResourceRequestedEventArgsVtbl>();
        using Args = ICoreWebView2WebResourceRequestedEventArgs;
        v.get_Request = [](Args* This, ICoreWebView2WebResourceRequest** out) {
            *out = self<ResourceArgs>(This)->request;
            add_ref(*out);
            return S_OK;
        };
        v.get_Response = [](Args* This, ICoreWebView2WebResourceResponse** out) {
            *out = self<ResourceArgs>(This)->response;
            return S_OK;
        };
        // Takes a reference because the client may release its own as soon as its handler returns.
        // Null is accepted and leaves the args without a response.
        v.put_Response = [](Args* This, ICoreWebView2WebResourceResponse* response) {
            if (response) add_ref(response);
            self<ResourceArgs>(This)->response = response;
            return S_OK;
        };
        // Every request is reported as a document load, whatever its URI.
        v.get_ResourceContext = [](Args*, COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) {
            *out = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
            return S_OK;
        };
        return v;
    }();
    // The response is left out of the initialiser and so starts null, which tells a request nobody
    // answered from one that was.
    auto* args =
        new ResourceArgs{{&vtbl, 1, {&IID_ICoreWebView2WebResourceRequestedEventArgs}}, request};
    return reinterpret_cast<ICoreWebView2WebResourceRequestedEventArgs*>(args);
}

namespace {

// The same scan as find_header, but on a ResponseView: self<> must name the struct that really
// lies behind the pointer.
const std::wstring* find_response_header(ICoreWebView2HttpResponseHeaders* headers, LPCWSTR name) {
    for (const auto& [key, value] : self<ResponseView>(headers)->values) {
        if (name && _wcsicmp(key.c_str(), name) == 0) return &value;
    }
    return nullptr;
}

}  // namespace

ICoreWebView2WebResourceResponseView* make_response_view(int status, const std::wstring& length) {
    static const ICoreWebView2WebResourceResponseViewVtbl view_vtbl = [] {
        auto v = blank_vtable<ICoreWebView2WebResourceResponseViewVtbl>();
        using R = ICoreWebView2WebResourceResponseView;
        v.get_StatusCode = [](R* This, int* out) {
            *out = self<ResponseView>(This)->status;
            return S_OK;
        };
        // Each call creates a further ResponseView that carries the headers' table and copies of
        // the status and values. Two calls therefore give different pointers, and a later change
        // to the view does not reach headers already handed out.
        v.get_Headers = [](R* This, ICoreWebView2HttpResponseHeaders** out) {
            static const ICoreWebView2HttpResponseHeadersVtbl headers_vtbl = [] {
                auto h = blank_vtable<ICoreWebView2HttpResponseHeadersVtbl>();
                using H = ICoreWebView2HttpResponseHeaders;
                h.GetHeader = [](H* headers, LPCWSTR name, LPWSTR* value) {
                    const std::wstring* found = find_response_header(headers, name);
                    if (!found) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
                    return co_string(*found, value);
                };
                h.Contains = [](H* headers, LPCWSTR name, BOOL* found) {
                    *found = find_response_header(headers, name) != nullptr;
                    return S_OK;
                };
                return h;
            }();
            auto* view = self<ResponseView>(This);
            auto* headers =
                new ResponseView{{&headers_vtbl, 1, {&IID_ICoreWebView2HttpResponseHeaders}},
                                 view->status,
                                 view->values};
            *out = reinterpret_cast<ICoreWebView2HttpResponseHeaders*>(headers);
            return S_OK;
        };
        return v;
    }();
    auto* view =
        new ResponseView{{&view_vtbl, 1, {&IID_ICoreWebView2WebResourceResponseView}}, status, {}};
    // An empty length means no such header at all: Contains then answers FALSE and GetHeader
    // fails. A length of "0" is still stored and returned.
    if (!length.empty()) view->values[L"Content-Length"] = length;
    return reinterpret_cast<ICoreWebView2WebResourceResponseView*>(view);
}

ICoreWebView2WebResourceResponseReceivedEventArgs* make_response_received_args(
    ICoreWebView2WebResourceRequest* request, ICoreWebView2WebResourceResponseView* response) {
    static const ICoreWebView2WebResourceResponseReceivedEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2WebResourceResponseReceivedEventArgsVtbl>();
        using A = ICoreWebView2WebResourceResponseReceivedEventArgs;
        v.get_Request = [](A* This, ICoreWebView2WebResourceRequest** out) {
            *out = self<ResponseReceivedArgs>(This)->request;
            add_ref(*out);
            return S_OK;
        };
        v.get_Response = [](A* This, ICoreWebView2WebResourceResponseView** out) {
            *out = self<ResponseReceivedArgs>(This)->response;
            add_ref(*out);
            return S_OK;
        };
        return v;
    }();
    // Both pointers are stored without a further reference, so the request and the view have to
    // outlive the args; the getters add one for each caller.
    auto* args = new ResponseReceivedArgs{
        {&vtbl, 1, {&IID_ICoreWebView2WebResourceResponseReceivedEventArgs}}, request, response};
    return reinterpret_cast<ICoreWebView2WebResourceResponseReceivedEventArgs*>(args);
}

// Returns the whole content from the start, wherever the stream's position was, and leaves the
// position at the end. A null stream gives an empty string.
std::string read_stream(IStream* stream) {
    std::string out;
    if (!stream) return out;
    LARGE_INTEGER start{};
    stream->lpVtbl->Seek(stream, start, STREAM_SEEK_SET, nullptr);
    char buffer[4096];
    ULONG got = 0;
    // A read at the end may still count as success, so the byte count has to end the loop. 10000
    // bytes come as 4096, 4096 and 1808, then 0 stops it. A failed read ends it too, keeping what
    // came before.
    while (SUCCEEDED(stream->lpVtbl->Read(stream, buffer, sizeof buffer, &got)) && got > 0) {
        out.append(buffer, got);
    }
    return out;
}

}  // namespace standin
