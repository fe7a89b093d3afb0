// A stand-in for Microsoft's WebView2 runtime, for tests of the Windows client under wine: the
// library that Microsoft's WebView2Loader.dll loads from an installed runtime's folder. It records
// every call the client makes (record.h) and fires the events that a test queues in the file named
// by OSTRELIA_STANDIN_COMMANDS, one per line:
//
//   navigate URI                       the page navigates the main frame (a link, a script)
//   commit URI                         the main frame shows URI without a navigation event
//   redirect URI                       the main frame's request is redirected to URI
//   frame-navigate URI                 a sub-frame navigates
//   new-window SOURCE URI              a document at SOURCE asks for a new window on URI
//   message SOURCE JSON                the main frame's document at SOURCE posts JSON
//   frame-create NAME                  a sub-frame appears (numbered 1, 2, ... in the record)
//   frame-load FRAME                   the sub-frame loads a new document
//   frame-message FRAME SOURCE JSON    the sub-frame's document at SOURCE posts JSON
//   frame-destroy FRAME                the sub-frame goes away
//   resource METHOD URI [NAME=VALUE...] the engine requests URI with those request headers
//                                      (answered by the client's handler)
//   download URI                       the page starts a download
//   process-failed KIND [REASON]       a runtime process fails (COREWEBVIEW2_PROCESS_FAILED_KIND,
//                                      _REASON)
//   answer ok                          how the main frame's navigations from now on end (those of
//   answer error STATUS                NavigateToString excepted): committed and complete, failed
//   answer http STATUS LENGTH          with a COREWEBVIEW2_WEB_ERROR_STATUS (the engine's error
//   answer hold                        page), with a server's answer of that Content-Length, or
//                                      never (the server keeps them waiting); read before any
//                                      view exists too
//   key VK [ctrl] [shift] [alt]        a key goes down in the view with those modifiers held
//   dpi DPI X Y WIDTH HEIGHT           the window's monitor changes its scale (WM_DPICHANGED with
//                                      that suggested rectangle)
//
// A process the client starts (its relaunch) reads on from where its starter stopped.
// OSTRELIA_STANDIN_ENVIRONMENT_FAILS=0x... makes the environment's creation fail with that result.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "com_object.h"
#include "record.h"

namespace standin {

namespace {

constexpr UINT POLL_MILLISECONDS = 40;

std::string hex(unsigned long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", value);
    return text;
}

std::string env_text(const wchar_t* name) {
    wchar_t value[4096];
    const DWORD n = GetEnvironmentVariableW(name, value, 4096);
    if (n == 0 || n >= 4096) return {};
    return utf8(value);
}

template <class Handler>
struct Handlers {
    std::vector<Handler*> list;
    HRESULT add(Handler* handler, EventRegistrationToken* token) {
        if (!handler) return E_INVALIDARG;
        handler->lpVtbl->AddRef(handler);
        list.push_back(handler);
        if (token) token->value = static_cast<INT64>(list.size());
        return S_OK;
    }
};

// --- event arguments -------------------------------------------------------------------------

struct NavigationArgs {
    Header header;
    std::wstring uri;
    bool redirected = false;
    bool user = false;
    BOOL cancel = FALSE;
    UINT64 id = 0;
};

ICoreWebView2NavigationStartingEventArgs* make_navigation_args(std::wstring uri, bool redirected,
                                                               bool user, UINT64 id) {
    static const ICoreWebView2NavigationStartingEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2NavigationStartingEventArgsVtbl>();
        v.get_Uri = [](ICoreWebView2NavigationStartingEventArgs* This, LPWSTR* uri) {
            return co_string(self<NavigationArgs>(This)->uri, uri);
        };
        v.get_IsUserInitiated = [](ICoreWebView2NavigationStartingEventArgs* This, BOOL* out) {
            *out = self<NavigationArgs>(This)->user;
            return S_OK;
        };
        v.get_IsRedirected = [](ICoreWebView2NavigationStartingEventArgs* This, BOOL* out) {
            *out = self<NavigationArgs>(This)->redirected;
            return S_OK;
        };
        v.get_Cancel = [](ICoreWebView2NavigationStartingEventArgs* This, BOOL* out) {
            *out = self<NavigationArgs>(This)->cancel;
            return S_OK;
        };
        v.put_Cancel = [](ICoreWebView2NavigationStartingEventArgs* This, BOOL cancel) {
            self<NavigationArgs>(This)->cancel = cancel;
            return S_OK;
        };
        v.get_NavigationId = [](ICoreWebView2NavigationStartingEventArgs* This, UINT64* out) {
            *out = self<NavigationArgs>(This)->id;
            return S_OK;
        };
        return v;
    }();
    auto* args = new NavigationArgs{{&vtbl, 1, {&IID_ICoreWebView2NavigationStartingEventArgs}},
                                    std::move(uri),
                                    redirected,
                                    user,
                                    FALSE,
                                    id};
    return reinterpret_cast<ICoreWebView2NavigationStartingEventArgs*>(args);
}

struct ContentLoadingArgs {
    Header header;
    UINT64 id;
    bool error_page = false;
};

ICoreWebView2ContentLoadingEventArgs* make_content_loading_args(UINT64 id,
                                                                bool error_page = false) {
    static const ICoreWebView2ContentLoadingEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2ContentLoadingEventArgsVtbl>();
        v.get_IsErrorPage = [](ICoreWebView2ContentLoadingEventArgs* This, BOOL* out) {
            *out = self<ContentLoadingArgs>(This)->error_page;
            return S_OK;
        };
        v.get_NavigationId = [](ICoreWebView2ContentLoadingEventArgs* This, UINT64* out) {
            *out = self<ContentLoadingArgs>(This)->id;
            return S_OK;
        };
        return v;
    }();
    auto* args = new ContentLoadingArgs{
        {&vtbl, 1, {&IID_ICoreWebView2ContentLoadingEventArgs}}, id, error_page};
    return reinterpret_cast<ICoreWebView2ContentLoadingEventArgs*>(args);
}

struct CompletedArgs {
    Header header;
    UINT64 id;
    BOOL success;
    COREWEBVIEW2_WEB_ERROR_STATUS status;
    int http_status;
};

ICoreWebView2NavigationCompletedEventArgs* make_completed_args(UINT64 id, bool success,
                                                               COREWEBVIEW2_WEB_ERROR_STATUS status,
                                                               int http_status) {
    static const ICoreWebView2NavigationCompletedEventArgs2Vtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2NavigationCompletedEventArgs2Vtbl>();
        using A = ICoreWebView2NavigationCompletedEventArgs2;
        v.get_IsSuccess = [](A* This, BOOL* out) {
            *out = self<CompletedArgs>(This)->success;
            return S_OK;
        };
        v.get_WebErrorStatus = [](A* This, COREWEBVIEW2_WEB_ERROR_STATUS* out) {
            *out = self<CompletedArgs>(This)->status;
            return S_OK;
        };
        v.get_NavigationId = [](A* This, UINT64* out) {
            *out = self<CompletedArgs>(This)->id;
            return S_OK;
        };
        v.get_HttpStatusCode = [](A* This, int* out) {
            *out = self<CompletedArgs>(This)->http_status;
            return S_OK;
        };
        return v;
    }();
    auto* args = new CompletedArgs{{&vtbl,
                                    1,
                                    {&IID_ICoreWebView2NavigationCompletedEventArgs,
                                     &IID_ICoreWebView2NavigationCompletedEventArgs2}},
                                   id,
                                   success,
                                   status,
                                   http_status};
    return reinterpret_cast<ICoreWebView2NavigationCompletedEventArgs*>(args);
}

struct KeyArgs {
    Header header;
    COREWEBVIEW2_KEY_EVENT_KIND kind;
    UINT virtual_key;
    BOOL handled = FALSE;
};

ICoreWebView2AcceleratorKeyPressedEventArgs* make_key_args(COREWEBVIEW2_KEY_EVENT_KIND kind,
                                                           UINT virtual_key) {
    static const ICoreWebView2AcceleratorKeyPressedEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2AcceleratorKeyPressedEventArgsVtbl>();
        using A = ICoreWebView2AcceleratorKeyPressedEventArgs;
        v.get_KeyEventKind = [](A* This, COREWEBVIEW2_KEY_EVENT_KIND* out) {
            *out = self<KeyArgs>(This)->kind;
            return S_OK;
        };
        v.get_VirtualKey = [](A* This, UINT* out) {
            *out = self<KeyArgs>(This)->virtual_key;
            return S_OK;
        };
        v.get_KeyEventLParam = [](A*, INT* out) {
            *out = 1;
            return S_OK;
        };
        v.get_PhysicalKeyStatus = [](A*, COREWEBVIEW2_PHYSICAL_KEY_STATUS* out) {
            *out = COREWEBVIEW2_PHYSICAL_KEY_STATUS{1, 0, FALSE, FALSE, FALSE, FALSE};
            return S_OK;
        };
        v.get_Handled = [](A* This, BOOL* out) {
            *out = self<KeyArgs>(This)->handled;
            return S_OK;
        };
        v.put_Handled = [](A* This, BOOL handled) {
            self<KeyArgs>(This)->handled = handled;
            return S_OK;
        };
        return v;
    }();
    auto* args = new KeyArgs{
        {&vtbl, 1, {&IID_ICoreWebView2AcceleratorKeyPressedEventArgs}}, kind, virtual_key};
    return reinterpret_cast<ICoreWebView2AcceleratorKeyPressedEventArgs*>(args);
}

struct FrameInfo {
    Header header;
    std::wstring name;
    std::wstring source;
};

ICoreWebView2FrameInfo* make_frame_info(std::wstring source) {
    static const ICoreWebView2FrameInfoVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2FrameInfoVtbl>();
        v.get_Name = [](ICoreWebView2FrameInfo* This, LPWSTR* out) {
            return co_string(self<FrameInfo>(This)->name, out);
        };
        v.get_Source = [](ICoreWebView2FrameInfo* This, LPWSTR* out) {
            return co_string(self<FrameInfo>(This)->source, out);
        };
        return v;
    }();
    auto* info = new FrameInfo{{&vtbl, 1, {&IID_ICoreWebView2FrameInfo}}, L"", std::move(source)};
    return reinterpret_cast<ICoreWebView2FrameInfo*>(info);
}

struct NewWindowArgs {
    Header header;
    std::wstring uri;
    std::wstring source;
    BOOL handled = FALSE;
    ICoreWebView2* new_window = nullptr;
};

ICoreWebView2NewWindowRequestedEventArgs* make_new_window_args(std::wstring source,
                                                               std::wstring uri) {
    static const ICoreWebView2NewWindowRequestedEventArgs3Vtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2NewWindowRequestedEventArgs3Vtbl>();
        using Args = ICoreWebView2NewWindowRequestedEventArgs3;
        v.get_Uri = [](Args* This, LPWSTR* out) {
            return co_string(self<NewWindowArgs>(This)->uri, out);
        };
        v.put_NewWindow = [](Args* This, ICoreWebView2* window) {
            self<NewWindowArgs>(This)->new_window = window;
            return S_OK;
        };
        v.get_NewWindow = [](Args* This, ICoreWebView2** out) {
            *out = self<NewWindowArgs>(This)->new_window;
            return S_OK;
        };
        v.put_Handled = [](Args* This, BOOL handled) {
            self<NewWindowArgs>(This)->handled = handled;
            return S_OK;
        };
        v.get_Handled = [](Args* This, BOOL* out) {
            *out = self<NewWindowArgs>(This)->handled;
            return S_OK;
        };
        v.get_IsUserInitiated = [](Args*, BOOL* out) {
            *out = TRUE;
            return S_OK;
        };
        v.get_Name = [](Args*, LPWSTR* out) { return co_string(L"", out); };
        v.get_OriginalSourceFrameInfo = [](Args* This, ICoreWebView2FrameInfo** out) {
            *out = make_frame_info(self<NewWindowArgs>(This)->source);
            return S_OK;
        };
        return v;
    }();
    auto* args = new NewWindowArgs{{&vtbl,
                                    1,
                                    {&IID_ICoreWebView2NewWindowRequestedEventArgs,
                                     &IID_ICoreWebView2NewWindowRequestedEventArgs2,
                                     &IID_ICoreWebView2NewWindowRequestedEventArgs3}},
                                   std::move(uri),
                                   std::move(source)};
    return reinterpret_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args);
}

struct MessageArgs {
    Header header;
    std::wstring source;
    std::wstring json;
};

ICoreWebView2WebMessageReceivedEventArgs* make_message_args(std::wstring source,
                                                            std::wstring json) {
    static const ICoreWebView2WebMessageReceivedEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2WebMessageReceivedEventArgsVtbl>();
        using Args = ICoreWebView2WebMessageReceivedEventArgs;
        v.get_Source = [](Args* This, LPWSTR* out) {
            return co_string(self<MessageArgs>(This)->source, out);
        };
        v.get_WebMessageAsJson = [](Args* This, LPWSTR* out) {
            return co_string(self<MessageArgs>(This)->json, out);
        };
        return v;
    }();
    auto* args = new MessageArgs{{&vtbl, 1, {&IID_ICoreWebView2WebMessageReceivedEventArgs}},
                                 std::move(source),
                                 std::move(json)};
    return reinterpret_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args);
}

struct ProcessFailedArgs {
    Header header;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    COREWEBVIEW2_PROCESS_FAILED_REASON reason;
};

ICoreWebView2ProcessFailedEventArgs* make_process_failed_args(int kind, int reason) {
    static const ICoreWebView2ProcessFailedEventArgs2Vtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2ProcessFailedEventArgs2Vtbl>();
        using A = ICoreWebView2ProcessFailedEventArgs2;
        v.get_ProcessFailedKind = [](A* This, COREWEBVIEW2_PROCESS_FAILED_KIND* out) {
            *out = self<ProcessFailedArgs>(This)->kind;
            return S_OK;
        };
        v.get_Reason = [](A* This, COREWEBVIEW2_PROCESS_FAILED_REASON* out) {
            *out = self<ProcessFailedArgs>(This)->reason;
            return S_OK;
        };
        v.get_ExitCode = [](A*, int* out) {
            *out = 1;
            return S_OK;
        };
        return v;
    }();
    auto* args = new ProcessFailedArgs{
        {&vtbl,
         1,
         {&IID_ICoreWebView2ProcessFailedEventArgs, &IID_ICoreWebView2ProcessFailedEventArgs2}},
        static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind),
        static_cast<COREWEBVIEW2_PROCESS_FAILED_REASON>(reason)};
    return reinterpret_cast<ICoreWebView2ProcessFailedEventArgs*>(args);
}

// --- local resources ---------------------------------------------------------------------------

struct Response {
    Header header;
    IStream* content;
    int status;
    std::wstring reason;
    std::wstring headers;
};

struct RequestHeaders {
    Header header;
    std::map<std::wstring, std::wstring> values;
};

const std::wstring* find_header(ICoreWebView2HttpRequestHeaders* headers, LPCWSTR name) {
    for (const auto& [key, value] : self<RequestHeaders>(headers)->values) {
        if (name && _wcsicmp(key.c_str(), name) == 0) return &value;
    }
    return nullptr;
}

ICoreWebView2HttpRequestHeaders* make_request_headers(std::map<std::wstring, std::wstring> values) {
    static const ICoreWebView2HttpRequestHeadersVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2HttpRequestHeadersVtbl>();
        using H = ICoreWebView2HttpRequestHeaders;
        v.GetHeader = [](H* This, LPCWSTR name, LPWSTR* out) {
            const std::wstring* value = find_header(This, name);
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

struct Request {
    Header header;
    std::wstring uri;
    std::wstring method;
    ICoreWebView2HttpRequestHeaders* headers;
};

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
        v.get_Headers = [](ICoreWebView2WebResourceRequest* This,
                           ICoreWebView2HttpRequestHeaders** out) {
            *out = self<Request>(This)->headers;
            add_ref(*out);
            return S_OK;
        };
        return v;
    }();
    auto* request = new Request{{&vtbl, 1, {&IID_ICoreWebView2WebResourceRequest}},
                                std::move(uri),
                                std::move(method),
                                make_request_headers(std::move(headers))};
    return reinterpret_cast<ICoreWebView2WebResourceRequest*>(request);
}

struct ResourceArgs {
    Header header;
    ICoreWebView2WebResourceRequest* request;
    ICoreWebView2WebResourceResponse* response = nullptr;
};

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
        v.put_Response = [](Args* This, ICoreWebView2WebResourceResponse* response) {
            if (response) add_ref(response);
            self<ResourceArgs>(This)->response = response;
            return S_OK;
        };
        v.get_ResourceContext = [](Args*, COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) {
            *out = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
            return S_OK;
        };
        return v;
    }();
    auto* args =
        new ResourceArgs{{&vtbl, 1, {&IID_ICoreWebView2WebResourceRequestedEventArgs}}, request};
    return reinterpret_cast<ICoreWebView2WebResourceRequestedEventArgs*>(args);
}

// A response as the engine received it: its status and one Content-Length header, if any.
struct ResponseView {
    Header header;
    int status;
    std::map<std::wstring, std::wstring> values;
};

const std::wstring* find_response_header(ICoreWebView2HttpResponseHeaders* headers, LPCWSTR name) {
    for (const auto& [key, value] : self<ResponseView>(headers)->values) {
        if (name && _wcsicmp(key.c_str(), name) == 0) return &value;
    }
    return nullptr;
}

// The view and its headers are one object seen through two interfaces.
ICoreWebView2WebResourceResponseView* make_response_view(int status, const std::wstring& length) {
    static const ICoreWebView2WebResourceResponseViewVtbl view_vtbl = [] {
        auto v = blank_vtable<ICoreWebView2WebResourceResponseViewVtbl>();
        using R = ICoreWebView2WebResourceResponseView;
        v.get_StatusCode = [](R* This, int* out) {
            *out = self<ResponseView>(This)->status;
            return S_OK;
        };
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
    if (!length.empty()) view->values[L"Content-Length"] = length;
    return reinterpret_cast<ICoreWebView2WebResourceResponseView*>(view);
}

struct ResponseReceivedArgs {
    Header header;
    ICoreWebView2WebResourceRequest* request;
    ICoreWebView2WebResourceResponseView* response;
};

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
    auto* args = new ResponseReceivedArgs{
        {&vtbl, 1, {&IID_ICoreWebView2WebResourceResponseReceivedEventArgs}}, request, response};
    return reinterpret_cast<ICoreWebView2WebResourceResponseReceivedEventArgs*>(args);
}

std::string read_stream(IStream* stream) {
    std::string out;
    if (!stream) return out;
    LARGE_INTEGER start{};
    stream->lpVtbl->Seek(stream, start, STREAM_SEEK_SET, nullptr);
    char buffer[4096];
    ULONG got = 0;
    while (SUCCEEDED(stream->lpVtbl->Read(stream, buffer, sizeof buffer, &got)) && got > 0) {
        out.append(buffer, got);
    }
    return out;
}

// --- frames ----------------------------------------------------------------------------------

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

ICoreWebView2Frame2* make_frame(int number, std::wstring name) {
    static const ICoreWebView2Frame2Vtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2Frame2Vtbl>();
        using F = ICoreWebView2Frame2;
        v.get_Name = [](F* This, LPWSTR* out) { return co_string(self<Frame>(This)->name, out); };
        v.add_Destroyed = [](F* This, ICoreWebView2FrameDestroyedEventHandler* handler,
                             EventRegistrationToken* token) {
            return self<Frame>(This)->destroyed.add(handler, token);
        };
        v.IsDestroyed = [](F* This, BOOL* out) {
            *out = self<Frame>(This)->gone;
            return S_OK;
        };
        v.add_NavigationStarting = [](F* This,
                                      ICoreWebView2FrameNavigationStartingEventHandler* handler,
                                      EventRegistrationToken* token) {
            return self<Frame>(This)->navigation.add(handler, token);
        };
        v.add_ContentLoading = [](F* This, ICoreWebView2FrameContentLoadingEventHandler* handler,
                                  EventRegistrationToken* token) {
            return self<Frame>(This)->loading.add(handler, token);
        };
        v.add_WebMessageReceived = [](F* This,
                                      ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
                                      EventRegistrationToken* token) {
            return self<Frame>(This)->messages.add(handler, token);
        };
        v.PostWebMessageAsJson = [](F* This, LPCWSTR json) {
            write(Record("post").number("frame", self<Frame>(This)->number).text("json", json));
            return S_OK;
        };
        v.PostWebMessageAsString = [](F* This, LPCWSTR text) {
            write(Record("post-string")
                      .number("frame", self<Frame>(This)->number)
                      .text("text", text));
            return S_OK;
        };
        return v;
    }();
    auto* frame = new Frame();
    frame->header = {&vtbl, 1, {&IID_ICoreWebView2Frame, &IID_ICoreWebView2Frame2}};
    frame->number = number;
    frame->name = std::move(name);
    return reinterpret_cast<ICoreWebView2Frame2*>(frame);
}

struct DownloadArgs {
    Header header;
    BOOL cancel = FALSE;
    BOOL handled = FALSE;
};

ICoreWebView2DownloadStartingEventArgs* make_download_args() {
    static const ICoreWebView2DownloadStartingEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2DownloadStartingEventArgsVtbl>();
        using A = ICoreWebView2DownloadStartingEventArgs;
        v.put_Cancel = [](A* This, BOOL cancel) {
            self<DownloadArgs>(This)->cancel = cancel;
            return S_OK;
        };
        v.get_Cancel = [](A* This, BOOL* out) {
            *out = self<DownloadArgs>(This)->cancel;
            return S_OK;
        };
        v.put_Handled = [](A* This, BOOL handled) {
            self<DownloadArgs>(This)->handled = handled;
            return S_OK;
        };
        v.get_Handled = [](A* This, BOOL* out) {
            *out = self<DownloadArgs>(This)->handled;
            return S_OK;
        };
        return v;
    }();
    auto* args = new DownloadArgs();
    args->header = {&vtbl, 1, {&IID_ICoreWebView2DownloadStartingEventArgs}};
    return reinterpret_cast<ICoreWebView2DownloadStartingEventArgs*>(args);
}

struct FrameCreatedArgs {
    Header header;
    ICoreWebView2Frame* frame;
};

ICoreWebView2FrameCreatedEventArgs* make_frame_created_args(ICoreWebView2Frame* frame) {
    static const ICoreWebView2FrameCreatedEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2FrameCreatedEventArgsVtbl>();
        v.get_Frame = [](ICoreWebView2FrameCreatedEventArgs* This, ICoreWebView2Frame** out) {
            *out = self<FrameCreatedArgs>(This)->frame;
            add_ref(*out);
            return S_OK;
        };
        return v;
    }();
    auto* args = new FrameCreatedArgs{{&vtbl, 1, {&IID_ICoreWebView2FrameCreatedEventArgs}}, frame};
    return reinterpret_cast<ICoreWebView2FrameCreatedEventArgs*>(args);
}

// --- the web view ----------------------------------------------------------------------------

struct Settings {
    Header header;
};

ICoreWebView2Settings* make_settings() {
    static const ICoreWebView2SettingsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2SettingsVtbl>();
        v.put_AreDevToolsEnabled = [](ICoreWebView2Settings*, BOOL value) {
            write(Record("setting").text("name", "AreDevToolsEnabled").flag("value", value));
            return S_OK;
        };
        return v;
    }();
    auto* settings = new Settings{{&vtbl, 1, {&IID_ICoreWebView2Settings}}};
    return reinterpret_cast<ICoreWebView2Settings*>(settings);
}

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
    std::map<int, ICoreWebView2Frame2*> frames;
};

ICoreWebView2* as_view(WebView* view) {
    return reinterpret_cast<ICoreWebView2*>(view);
}

void complete(WebView* view, UINT64 id, const std::wstring& uri, bool success,
              COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status) {
    auto* args = make_completed_args(id, success, status, http_status);
    for (auto* handler : view->completed.list)
        handler->lpVtbl->Invoke(handler, as_view(view), args);
    write(Record("navigation-completed")
              .text("uri", uri.c_str())
              .flag("success", success)
              .number("status", status));
}

void commit(WebView* view, UINT64 id, const std::wstring& uri, const std::wstring& source,
            bool error_page) {
    view->source = source;
    auto* loading = make_content_loading_args(id, error_page);
    for (auto* handler : view->loading.list)
        handler->lpVtbl->Invoke(handler, as_view(view), loading);
    write(Record(error_page ? "error-page" : "content-loading").text("uri", uri.c_str()));
}

// The main frame's response, as the engine reports it before the document commits.
void receive_response(WebView* view, const std::wstring& uri, const Outcome& outcome) {
    auto* args = make_response_received_args(make_request(L"GET", uri, {}),
                                             make_response_view(outcome.status, outcome.length));
    for (auto* handler : view->responses.list)
        handler->lpVtbl->Invoke(handler, as_view(view), args);
    write(Record("response").text("uri", uri.c_str()).number("status", outcome.status));
}

// A main-frame navigation as the engine runs it: asked, then committed unless cancelled, and
// ended as the test's answer says (`honour_outcome`) or as a success. A navigation that a
// handler replaced by a newer one ends cancelled. `shown_as` is the view's source afterwards.
void navigate_main(WebView* view, const std::wstring& uri, bool redirected, bool user,
                   const char* cause, bool honour_outcome = true,
                   const std::wstring* shown_as = nullptr) {
    const UINT64 id = ++view->navigations;
    auto* args = make_navigation_args(uri, redirected, user, id);
    for (auto* handler : view->navigation.list)
        handler->lpVtbl->Invoke(handler, as_view(view), args);
    const bool cancelled = self<NavigationArgs>(args)->cancel;
    write(Record("navigation-starting")
              .text("uri", uri.c_str())
              .text("cause", cause)
              .flag("redirect", redirected)
              .flag("cancelled", cancelled));
    const auto superseded = [view, id, &uri] {
        if (view->navigations == id) return false;
        complete(view, id, uri, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
        return true;
    };
    if (cancelled) {
        complete(view, id, uri, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
        return;
    }
    const Outcome ok;
    const Outcome& outcome = honour_outcome && view->outcome ? *view->outcome : ok;
    if (outcome.kind == Outcome::Kind::Hold) return;
    if (outcome.kind == Outcome::Kind::Error) {
        commit(view, id, uri, uri, true);
        if (!superseded()) complete(view, id, uri, false, outcome.error, 0);
        return;
    }
    if (outcome.kind == Outcome::Kind::Http) {
        receive_response(view, uri, outcome);
        if (superseded()) return;
    }
    commit(view, id, uri, shown_as ? *shown_as : uri, false);
    if (superseded()) return;
    const bool success = outcome.status < 400;
    complete(view, id, uri, success, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN,
             outcome.kind == Outcome::Kind::Http ? outcome.status : 200);
}

// The address NavigateToString's document is navigated to.
std::wstring data_url(const std::string& markup) {
    static constexpr char DIGITS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "data:text/html;charset=utf-8;base64,";
    for (std::size_t i = 0; i < markup.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, markup.size() - i);
        unsigned bits = 0;
        for (std::size_t j = 0; j < 3; ++j)
            bits = (bits << 8) | (j < n ? static_cast<unsigned char>(markup[i + j]) : 0);
        for (std::size_t j = 0; j < 4; ++j)
            out += j <= n ? DIGITS[(bits >> (18 - 6 * j)) & 0x3F] : '=';
    }
    return wide(out);
}

bool filtered(const WebView* view, const std::wstring& uri) {
    for (const auto& filter : view->filters) {
        const auto star = filter.find(L'*');
        if (star == std::wstring::npos ? uri == filter : uri.starts_with(filter.substr(0, star))) {
            return true;
        }
    }
    return false;
}

void request_resource(WebView* view, const std::wstring& method, const std::wstring& uri,
                      std::map<std::wstring, std::wstring> headers) {
    if (!filtered(view, uri)) {
        write(Record("resource").text("uri", uri.c_str()).flag("intercepted", false));
        return;
    }
    auto* args = make_resource_args(make_request(method, uri, std::move(headers)));
    for (auto* handler : view->resources.list)
        handler->lpVtbl->Invoke(handler, as_view(view), args);
    auto* response = reinterpret_cast<Response*>(self<ResourceArgs>(args)->response);
    Record record("resource");
    record.text("uri", uri.c_str()).flag("intercepted", true);
    if (response) {
        record.number("status", response->status)
            .text("reason", response->reason.c_str())
            .text("headers", response->headers.c_str())
            .text("body", read_stream(response->content));
    }
    write(record);
}

WebView* make_web_view() {
    static const ICoreWebView2_4Vtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2_4Vtbl>();
        using V = ICoreWebView2_4;
        v.get_Settings = [](V* This, ICoreWebView2Settings** out) {
            *out = self<WebView>(This)->settings;
            add_ref(*out);
            return S_OK;
        };
        v.get_Source = [](V* This, LPWSTR* out) {
            return co_string(self<WebView>(This)->source, out);
        };
        v.Navigate = [](V* This, LPCWSTR uri) {
            write(Record("navigate").text("uri", uri));
            navigate_main(self<WebView>(This), uri ? uri : L"", false, false, "navigate");
            return S_OK;
        };
        v.NavigateToString = [](V* This, LPCWSTR markup) {
            const std::string text = utf8(markup);
            write(Record("navigate-to-string").text("markup", text));
            static const std::wstring blank = L"about:blank";
            navigate_main(self<WebView>(This), data_url(text), false, false, "string", false,
                          &blank);
            return S_OK;
        };
        v.Reload = [](V* This) {
            auto* view = self<WebView>(This);
            write(Record("reload").text("uri", view->source.c_str()));
            const std::wstring again = view->source;
            navigate_main(view, again, false, false, "reload");
            return S_OK;
        };
        v.add_NavigationCompleted = [](V* This, ICoreWebView2NavigationCompletedEventHandler* h,
                                       EventRegistrationToken* token) {
            return self<WebView>(This)->completed.add(h, token);
        };
        v.add_WebResourceResponseReceived =
            [](V* This, ICoreWebView2WebResourceResponseReceivedEventHandler* h,
               EventRegistrationToken* token) {
                return self<WebView>(This)->responses.add(h, token);
            };
        v.AddScriptToExecuteOnDocumentCreated =
            [](V* This, LPCWSTR source,
               ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
                const int index = self<WebView>(This)->scripts++;
                write(Record("script").number("index", index).text("source", source));
                if (handler) handler->lpVtbl->Invoke(handler, S_OK, L"script");
                return S_OK;
            };
        v.add_NavigationStarting = [](V* This, ICoreWebView2NavigationStartingEventHandler* h,
                                      EventRegistrationToken* token) {
            return self<WebView>(This)->navigation.add(h, token);
        };
        v.add_FrameNavigationStarting = [](V* This, ICoreWebView2NavigationStartingEventHandler* h,
                                           EventRegistrationToken* token) {
            return self<WebView>(This)->frame_navigation.add(h, token);
        };
        v.add_ContentLoading = [](V* This, ICoreWebView2ContentLoadingEventHandler* h,
                                  EventRegistrationToken* token) {
            return self<WebView>(This)->loading.add(h, token);
        };
        v.add_NewWindowRequested = [](V* This, ICoreWebView2NewWindowRequestedEventHandler* h,
                                      EventRegistrationToken* token) {
            return self<WebView>(This)->new_window.add(h, token);
        };
        v.add_WebMessageReceived = [](V* This, ICoreWebView2WebMessageReceivedEventHandler* h,
                                      EventRegistrationToken* token) {
            return self<WebView>(This)->messages.add(h, token);
        };
        v.add_WebResourceRequested = [](V* This, ICoreWebView2WebResourceRequestedEventHandler* h,
                                        EventRegistrationToken* token) {
            return self<WebView>(This)->resources.add(h, token);
        };
        v.AddWebResourceRequestedFilter = [](V* This, LPCWSTR uri,
                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
            self<WebView>(This)->filters.emplace_back(uri ? uri : L"");
            write(Record("resource-filter").text("uri", uri).number("context", context));
            return S_OK;
        };
        v.add_ProcessFailed = [](V* This, ICoreWebView2ProcessFailedEventHandler* h,
                                 EventRegistrationToken* token) {
            return self<WebView>(This)->failures.add(h, token);
        };
        v.add_DownloadStarting = [](V* This, ICoreWebView2DownloadStartingEventHandler* h,
                                    EventRegistrationToken* token) {
            return self<WebView>(This)->downloads.add(h, token);
        };
        v.add_FrameCreated = [](V* This, ICoreWebView2FrameCreatedEventHandler* h,
                                EventRegistrationToken* token) {
            return self<WebView>(This)->frames_created.add(h, token);
        };
        v.PostWebMessageAsJson = [](V*, LPCWSTR json) {
            write(Record("post").number("frame", 0).text("json", json));
            return S_OK;
        };
        v.PostWebMessageAsString = [](V*, LPCWSTR text) {
            write(Record("post-string").number("frame", 0).text("text", text));
            return S_OK;
        };
        return v;
    }();
    auto* view = new WebView();
    view->header = {
        &vtbl,
        1,
        {&IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3, &IID_ICoreWebView2_4}};
    return view;
}

// --- controller and environment ----------------------------------------------------------------

struct Controller {
    Header header;
    HWND parent;
    WebView* view = make_web_view();
    RECT bounds{};
    double zoom = 1.0;
    COREWEBVIEW2_COLOR background{255, 255, 255, 255};
    Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> keys;
};

std::string decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

ICoreWebView2Controller* make_controller(HWND parent, const Outcome* outcome) {
    static const ICoreWebView2Controller2Vtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2Controller2Vtbl>();
        using C = ICoreWebView2Controller2;
        v.get_ZoomFactor = [](C* This, double* out) {
            *out = self<Controller>(This)->zoom;
            return S_OK;
        };
        v.put_ZoomFactor = [](C* This, double zoom) {
            self<Controller>(This)->zoom = zoom;
            write(Record("zoom").field("value", decimal(zoom)));
            return S_OK;
        };
        v.get_DefaultBackgroundColor = [](C* This, COREWEBVIEW2_COLOR* out) {
            *out = self<Controller>(This)->background;
            return S_OK;
        };
        v.put_DefaultBackgroundColor = [](C* This, COREWEBVIEW2_COLOR colour) {
            self<Controller>(This)->background = colour;
            write(Record("background")
                      .number("a", colour.A)
                      .number("r", colour.R)
                      .number("g", colour.G)
                      .number("b", colour.B));
            return S_OK;
        };
        v.add_AcceleratorKeyPressed = [](C* This,
                                         ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                         EventRegistrationToken* token) {
            return self<Controller>(This)->keys.add(handler, token);
        };
        v.put_IsVisible = [](C*, BOOL visible) {
            write(Record("visible").flag("value", visible));
            return S_OK;
        };
        v.get_Bounds = [](C* This, RECT* out) {
            *out = self<Controller>(This)->bounds;
            return S_OK;
        };
        v.put_Bounds = [](C* This, RECT bounds) {
            self<Controller>(This)->bounds = bounds;
            write(Record("bounds")
                      .number("x", bounds.left)
                      .number("y", bounds.top)
                      .number("width", bounds.right - bounds.left)
                      .number("height", bounds.bottom - bounds.top));
            return S_OK;
        };
        v.get_ParentWindow = [](C* This, HWND* out) {
            *out = self<Controller>(This)->parent;
            return S_OK;
        };
        v.NotifyParentWindowPositionChanged = [](C*) { return S_OK; };
        v.Close = [](C*) {
            write(Record("controller-closed"));
            return S_OK;
        };
        v.get_CoreWebView2 = [](C* This, ICoreWebView2** out) {
            *out = as_view(self<Controller>(This)->view);
            add_ref(*out);
            return S_OK;
        };
        return v;
    }();
    auto* controller = new Controller();
    controller->header = {&vtbl, 1, {&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2}};
    controller->parent = parent;
    controller->view->outcome = outcome;
    return reinterpret_cast<ICoreWebView2Controller*>(controller);
}

constexpr wchar_t COMMANDS_READ[] = L"OSTRELIA_STANDIN_COMMANDS_READ";

struct Runtime;
Runtime* the_runtime = nullptr;  // the one environment of the process, reached from timers

struct Runtime {
    Header header;
    std::vector<Controller*> controllers;
    std::wstring commands_path = wide(env_text(L"OSTRELIA_STANDIN_COMMANDS"));
    // A process the client starts (its relaunch) inherits this: it goes on where this one stopped.
    LONGLONG commands_read = std::atoll(env_text(COMMANDS_READ).c_str());
    std::string partial;
    int frames = 0;
    // Completions the runtime delivers from the message loop, as the real one does.
    std::vector<std::pair<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*, Controller*>>
        pending_controllers;
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* pending_environment = nullptr;
    HRESULT environment_result = S_OK;
    Outcome outcome;
};

ICoreWebView2Environment* as_environment(Runtime* runtime) {
    return reinterpret_cast<ICoreWebView2Environment*>(runtime);
}

std::wstring take_word(std::wstring& rest) {
    const auto space = rest.find(L' ');
    std::wstring word = rest.substr(0, space);
    rest = space == std::wstring::npos ? L"" : rest.substr(space + 1);
    return word;
}

WebView* current_view(Runtime* runtime) {
    return runtime->controllers.empty() ? nullptr : runtime->controllers.back()->view;
}

void set_outcome(Outcome& outcome, std::wstring line) {
    const std::wstring kind = take_word(line);
    outcome = Outcome{};
    if (kind == L"error") {
        outcome.kind = Outcome::Kind::Error;
        outcome.error = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(_wtoi(line.c_str()));
    } else if (kind == L"http") {
        outcome.kind = Outcome::Kind::Http;
        outcome.status = _wtoi(take_word(line).c_str());
        outcome.length = take_word(line);
    } else if (kind == L"hold") {
        outcome.kind = Outcome::Kind::Hold;
    }
}

// A key goes down with the modifiers held as this thread's key state, as the runtime keeps it.
void press_key(Controller* controller, std::wstring line) {
    const UINT virtual_key = static_cast<UINT>(std::wcstoul(take_word(line).c_str(), nullptr, 0));
    BYTE before[256]{};
    GetKeyboardState(before);
    BYTE held[256];
    std::copy(std::begin(before), std::end(before), std::begin(held));
    bool ctrl = false, shift = false, alt = false;
    while (!line.empty()) {
        const std::wstring modifier = take_word(line);
        ctrl = ctrl || modifier == L"ctrl";
        shift = shift || modifier == L"shift";
        alt = alt || modifier == L"alt";
    }
    const auto hold = [&held](std::initializer_list<int> keys, bool down) {
        for (int key : keys) held[key] = down ? 0x80 : 0;
    };
    hold({VK_CONTROL, VK_LCONTROL}, ctrl);
    hold({VK_SHIFT, VK_LSHIFT}, shift);
    hold({VK_MENU, VK_LMENU}, alt);
    SetKeyboardState(held);
    auto* args = make_key_args(
        alt ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN : COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN,
        virtual_key);
    auto* as_controller = reinterpret_cast<ICoreWebView2Controller*>(controller);
    for (auto* h : controller->keys.list) h->lpVtbl->Invoke(h, as_controller, args);
    SetKeyboardState(before);
    write(Record("key")
              .number("vk", virtual_key)
              .flag("ctrl", ctrl)
              .flag("shift", shift)
              .flag("alt", alt)
              .flag("handled", self<KeyArgs>(args)->handled));
}

// What the system sends a window whose monitor changes its scale: the new DPI and the rectangle
// it suggests (x y width height); recorded with the window's and the view's rectangles after.
void change_dpi(Controller* controller, std::wstring line) {
    const UINT dpi = static_cast<UINT>(_wtoi(take_word(line).c_str()));
    RECT suggested{};
    suggested.left = _wtoi(take_word(line).c_str());
    suggested.top = _wtoi(take_word(line).c_str());
    suggested.right = suggested.left + _wtoi(take_word(line).c_str());
    suggested.bottom = suggested.top + _wtoi(take_word(line).c_str());
    SendMessageW(controller->parent, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT window{};
    RECT client{};
    GetWindowRect(controller->parent, &window);
    GetClientRect(controller->parent, &client);
    const RECT& view = controller->bounds;
    write(Record("dpi-changed")
              .number("dpi", dpi)
              .number("x", window.left)
              .number("y", window.top)
              .number("width", window.right - window.left)
              .number("height", window.bottom - window.top)
              .number("client_width", client.right - client.left)
              .number("client_height", client.bottom - client.top)
              .number("view_width", view.right - view.left)
              .number("view_height", view.bottom - view.top));
}

void run_command(Runtime* runtime, std::wstring line) {
    const std::wstring verb = take_word(line);
    WebView* view = current_view(runtime);
    write(Record("command").text("verb", utf8(verb.c_str())).flag("has_view", view != nullptr));
    if (verb == L"answer") {
        set_outcome(runtime->outcome, std::move(line));
        return;
    }
    if (!view) return;
    if (verb == L"commit") {
        // A document the view shows without asking anyone first (as a test-only view of the
        // local origin does on Linux): only the content-loading event.
        view->source = line;
        auto* loading = make_content_loading_args(++view->navigations);
        for (auto* h : view->loading.list) h->lpVtbl->Invoke(h, as_view(view), loading);
        write(Record("content-loading").text("uri", line.c_str()));
    } else if (verb == L"navigate" || verb == L"redirect") {
        navigate_main(view, line, verb == L"redirect", true, "page");
    } else if (verb == L"frame-navigate") {
        auto* args = make_navigation_args(line, false, true, ++view->navigations);
        for (auto* h : view->frame_navigation.list) h->lpVtbl->Invoke(h, as_view(view), args);
        write(Record("frame-navigation-starting")
                  .text("uri", line.c_str())
                  .flag("cancelled", self<NavigationArgs>(args)->cancel));
    } else if (verb == L"new-window") {
        const std::wstring source = take_word(line);
        auto* args = make_new_window_args(source, line);
        for (auto* h : view->new_window.list) h->lpVtbl->Invoke(h, as_view(view), args);
        auto* state = self<NewWindowArgs>(args);
        write(Record("new-window")
                  .text("uri", line.c_str())
                  .flag("handled", state->handled)
                  .flag("new_window_given", state->new_window != nullptr));
    } else if (verb == L"message") {
        const std::wstring source = take_word(line);
        auto* args = make_message_args(source, line);
        for (auto* h : view->messages.list) h->lpVtbl->Invoke(h, as_view(view), args);
    } else if (verb == L"frame-create") {
        const int number = ++runtime->frames;
        auto* frame = make_frame(number, line);
        view->frames[number] = frame;
        auto* args = make_frame_created_args(reinterpret_cast<ICoreWebView2Frame*>(frame));
        for (auto* h : view->frames_created.list) h->lpVtbl->Invoke(h, as_view(view), args);
        write(Record("frame-created").number("frame", number));
    } else if (verb == L"frame-load" || verb == L"frame-message" || verb == L"frame-destroy") {
        const int number = _wtoi(take_word(line).c_str());
        auto found = view->frames.find(number);
        if (found == view->frames.end()) return;
        auto* frame = self<Frame>(found->second);
        auto* as_frame = reinterpret_cast<ICoreWebView2Frame*>(found->second);
        if (verb == L"frame-load") {
            auto* args = make_content_loading_args(++view->navigations);
            for (auto* h : frame->loading.list) h->lpVtbl->Invoke(h, as_frame, args);
        } else if (verb == L"frame-message") {
            const std::wstring source = take_word(line);
            auto* args = make_message_args(source, line);
            for (auto* h : frame->messages.list) h->lpVtbl->Invoke(h, as_frame, args);
        } else {
            frame->gone = true;
            for (auto* h : frame->destroyed.list) h->lpVtbl->Invoke(h, as_frame, nullptr);
            view->frames.erase(found);
        }
    } else if (verb == L"resource") {
        const std::wstring method = take_word(line);
        const std::wstring uri = take_word(line);
        std::map<std::wstring, std::wstring> headers;
        while (!line.empty()) {
            const std::wstring field = take_word(line);
            const auto equals = field.find(L'=');
            if (equals != std::wstring::npos) {
                headers[field.substr(0, equals)] = field.substr(equals + 1);
            }
        }
        request_resource(view, method, uri, std::move(headers));
    } else if (verb == L"download") {
        auto* args = make_download_args();
        for (auto* h : view->downloads.list) h->lpVtbl->Invoke(h, as_view(view), args);
        write(Record("download")
                  .text("uri", line.c_str())
                  .flag("cancelled", self<DownloadArgs>(args)->cancel));
    } else if (verb == L"process-failed") {
        const int kind = _wtoi(take_word(line).c_str());
        auto* args = make_process_failed_args(kind, _wtoi(line.c_str()));
        for (auto* h : view->failures.list) h->lpVtbl->Invoke(h, as_view(view), args);
    } else if (verb == L"key") {
        press_key(runtime->controllers.back(), std::move(line));
    } else if (verb == L"dpi") {
        change_dpi(runtime->controllers.back(), std::move(line));
    }
}

// New lines of the command file since the last look.
std::vector<std::wstring> new_commands(Runtime* runtime) {
    std::vector<std::wstring> lines;
    if (runtime->commands_path.empty()) return lines;
    HANDLE file = CreateFileW(runtime->commands_path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;
    LARGE_INTEGER offset{};
    offset.QuadPart = runtime->commands_read;
    SetFilePointerEx(file, offset, nullptr, FILE_BEGIN);
    char buffer[8192];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        runtime->partial.append(buffer, got);
        runtime->commands_read += got;
    }
    CloseHandle(file);
    SetEnvironmentVariableW(COMMANDS_READ, std::to_wstring(runtime->commands_read).c_str());
    std::size_t end;
    while ((end = runtime->partial.find('\n')) != std::string::npos) {
        lines.push_back(wide(runtime->partial.substr(0, end)));
        runtime->partial.erase(0, end + 1);
    }
    return lines;
}

void CALLBACK on_tick(HWND, UINT, UINT_PTR, DWORD) {
    Runtime* runtime = the_runtime;
    if (!runtime) return;
    if (auto* handler = std::exchange(runtime->pending_environment, nullptr)) {
        const HRESULT result = runtime->environment_result;
        write(Record("environment-completed").text("result", hex(static_cast<ULONG>(result))));
        handler->lpVtbl->Invoke(handler, result,
                                SUCCEEDED(result) ? as_environment(runtime) : nullptr);
    }
    auto pending = std::move(runtime->pending_controllers);
    runtime->pending_controllers.clear();
    for (auto& [handler, controller] : pending) {
        runtime->controllers.push_back(controller);
        write(Record("controller-completed"));
        handler->lpVtbl->Invoke(handler, S_OK,
                                reinterpret_cast<ICoreWebView2Controller*>(controller));
    }
    for (auto& line : new_commands(runtime)) run_command(runtime, std::move(line));
}

Runtime* make_runtime() {
    static const ICoreWebView2EnvironmentVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2EnvironmentVtbl>();
        using E = ICoreWebView2Environment;
        v.CreateCoreWebView2Controller =
            [](E* This, HWND parent,
               ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
                write(Record("create-controller")
                          .text("parent", hex(reinterpret_cast<UINT_PTR>(parent)))
                          .flag("parent_is_window", IsWindow(parent)));
                if (!handler) return E_INVALIDARG;
                handler->lpVtbl->AddRef(handler);
                auto* runtime = self<Runtime>(This);
                auto* controller =
                    reinterpret_cast<Controller*>(make_controller(parent, &runtime->outcome));
                runtime->pending_controllers.emplace_back(handler, controller);
                return S_OK;
            };
        v.CreateWebResourceResponse = [](E*, IStream* content, int status, LPCWSTR reason,
                                         LPCWSTR headers, ICoreWebView2WebResourceResponse** out) {
            static const ICoreWebView2WebResourceResponseVtbl response_vtbl =
                blank_vtable<ICoreWebView2WebResourceResponseVtbl>();
            if (content) content->lpVtbl->AddRef(content);
            auto* response =
                new Response{{&response_vtbl, 1, {&IID_ICoreWebView2WebResourceResponse}},
                             content,
                             status,
                             reason ? reason : L"",
                             headers ? headers : L""};
            *out = reinterpret_cast<ICoreWebView2WebResourceResponse*>(response);
            return S_OK;
        };
        v.get_BrowserVersionString = [](E*, LPWSTR* out) {
            return co_string(L"" OSTRELIA_STANDIN_VERSION, out);
        };
        return v;
    }();
    auto* runtime = new Runtime();
    runtime->header = {&vtbl, 1, {&IID_ICoreWebView2Environment}};
    return runtime;
}

void record_options(IUnknown* unknown) {
    Record record("options");
    ICoreWebView2EnvironmentOptions* options = nullptr;
    if (unknown &&
        SUCCEEDED(unknown->lpVtbl->QueryInterface(unknown, IID_ICoreWebView2EnvironmentOptions,
                                                  reinterpret_cast<void**>(&options)))) {
        LPWSTR text = nullptr;
        if (SUCCEEDED(options->lpVtbl->get_AdditionalBrowserArguments(options, &text))) {
            record.text("arguments", text);
            CoTaskMemFree(text);
        }
        if (SUCCEEDED(options->lpVtbl->get_TargetCompatibleBrowserVersion(options, &text))) {
            record.text("target_version", text);
            CoTaskMemFree(text);
        }
    }
    ICoreWebView2EnvironmentOptions4* options4 = nullptr;
    std::string schemes = "[";
    if (unknown &&
        SUCCEEDED(unknown->lpVtbl->QueryInterface(unknown, IID_ICoreWebView2EnvironmentOptions4,
                                                  reinterpret_cast<void**>(&options4)))) {
        UINT32 count = 0;
        ICoreWebView2CustomSchemeRegistration** list = nullptr;
        options4->lpVtbl->GetCustomSchemeRegistrations(options4, &count, &list);
        for (UINT32 i = 0; i < count; ++i) {
            auto* scheme = list[i];
            LPWSTR name = nullptr;
            BOOL secure = FALSE;
            BOOL authority = FALSE;
            UINT32 origins = 0;
            LPWSTR* origin_list = nullptr;
            scheme->lpVtbl->get_SchemeName(scheme, &name);
            scheme->lpVtbl->get_TreatAsSecure(scheme, &secure);
            scheme->lpVtbl->get_HasAuthorityComponent(scheme, &authority);
            scheme->lpVtbl->GetAllowedOrigins(scheme, &origins, &origin_list);
            std::string allowed = "[";
            for (UINT32 j = 0; j < origins; ++j) {
                allowed += (j ? "," : "") + json_string(utf8(origin_list[j]));
                CoTaskMemFree(origin_list[j]);
            }
            CoTaskMemFree(origin_list);
            schemes += std::string(i ? "," : "") + "{\"name\":" + json_string(utf8(name)) +
                       ",\"secure\":" + (secure ? "true" : "false") +
                       ",\"authority\":" + (authority ? "true" : "false") +
                       ",\"allowed_origins\":" + allowed + "]}";
            CoTaskMemFree(name);
            scheme->lpVtbl->Release(scheme);
        }
        CoTaskMemFree(list);
    }
    record.field("schemes", schemes + "]");
    write(record);
}

}  // namespace

}  // namespace standin

// The entry Microsoft's loader calls in an installed runtime. The loader frees this library as
// soon as the call returns: the stand-in pins itself first.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool check, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    using namespace standin;
    HMODULE self_module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&CreateWebViewEnvironmentWithOptionsInternal),
                       &self_module);
    write(Record("create-environment")
              .number("process", GetCurrentProcessId())
              .flag("check", check)
              .number("runtime_type", runtime_type)
              .text("user_data_folder", user_data_folder));
    record_options(options);
    if (!handler) return E_INVALIDARG;
    if (!the_runtime) the_runtime = make_runtime();
    const std::string fails = env_text(L"OSTRELIA_STANDIN_ENVIRONMENT_FAILS");
    the_runtime->environment_result =
        fails.empty() ? S_OK : static_cast<HRESULT>(std::stoul(fails, nullptr, 0));
    handler->lpVtbl->AddRef(handler);
    the_runtime->pending_environment = handler;
    SetTimer(nullptr, 0, POLL_MILLISECONDS, on_tick);
    return S_OK;
}
