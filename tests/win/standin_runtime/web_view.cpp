/*
 * Plays the WebView2 view to a client through vtables filled with lambdas, with no page ever
 * loaded. A client call lands in an entry that recovers the WebView with self, changes its state,
 * keeps or drops a handler or starts a navigation, and usually writes a record of what was asked.
 * navigate_main takes a navigation through its events, firing the view's handlers in the same
 * call, so a handler can start another navigation from inside. The counter view->navigations is
 * therefore compared with the navigation's own number before it goes on or ends. request_resource
 * is a separate path: filters first, then handlers, then a record of their answer.
 */
#include "web_view.h"

#include <algorithm>

#include "event_args.h"
#include "resources.h"

namespace standin {

namespace {

// The value goes into the record and nowhere else, so no setting changes how the view behaves.
// S_OK tells the client that the setting was accepted.
HRESULT record_setting(const char* name, BOOL value) {
    write(Record("setting").text("name", name).flag("value", value));
    return S_OK;
}

}  // namespace

// The vtable is static: it is built on the first call and shared by all settings objects, while
// each call allocates a new object.
ICoreWebView2Settings* make_settings() {
    static const ICoreWebView2Settings4Vtbl vtbl = [] {
        // Entries not assigned below stay as blank_vtable left them. A setter that the client
        // starts to use needs its own entry here before its value shows up in the records.
        auto v = blank_vtable<ICoreWebView2Settings4Vtbl>();
        using S = ICoreWebView2Settings4;
        v.put_AreDevToolsEnabled = [](S*, BOOL value) {
            return record_setting("AreDevToolsEnabled", value);
        };
        v.put_AreDefaultContextMenusEnabled = [](S*, BOOL value) {
            return record_setting("AreDefaultContextMenusEnabled", value);
        };
        v.put_IsStatusBarEnabled = [](S*, BOOL value) {
            return record_setting("IsStatusBarEnabled", value);
        };
        v.put_AreDefaultScriptDialogsEnabled = [](S*, BOOL value) {
            return record_setting("AreDefaultScriptDialogsEnabled", value);
        };
        v.put_AreBrowserAcceleratorKeysEnabled = [](S*, BOOL value) {
            return record_setting("AreBrowserAcceleratorKeysEnabled", value);
        };
        v.put_IsGeneralAutofillEnabled = [](S*, BOOL value) {
            return record_setting("IsGeneralAutofillEnabled", value);
        };
        v.put_IsPasswordAutosaveEnabled = [](S*, BOOL value) {
            return record_setting("IsPasswordAutosaveEnabled", value);
        };
        return v;
    }();
    // One vtable can answer for all four interface versions because a later COM interface starts
    // with the entries of the earlier ones, in the same order. The list names the versions the
    // object admits to.
    auto* settings = new Settings{{&vtbl,
                                   1,
                                   {&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2,
                                    &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4}}};
    // The cast works because the header comes first in Settings and the vtable pointer comes first
    // in the header, which is the layout a COM caller expects.
    return reinterpret_cast<ICoreWebView2Settings*>(settings);
}

// A plain change of type that takes no reference. It needs the header to remain the first member
// of WebView.
ICoreWebView2* as_view(WebView* view) {
    return reinterpret_cast<ICoreWebView2*>(view);
}

namespace {

// The one way a navigation ends, successful or not. http_status reaches the handlers through the
// arguments but is left out of the record, which carries only the engine's own status.
void complete(WebView* view, UINT64 id, const std::wstring& uri, bool success,
              COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status) {
    auto* args = make_completed_args(id, success, status, http_status);
    // The handlers run before the record is written, so whatever they cause to be recorded, a new
    // navigation for instance, stands ahead of this navigation's own completion.
    view->completed.fire(as_view(view), args);
    write(Record("navigation-completed")
              .text("uri", uri.c_str())
              .flag("success", success)
              .number("status", status));
}

// Uri is the address navigated to and source the one the view shows afterwards. They differ for
// NavigateToString, which goes to a data: address and shows about:blank.
void commit(WebView* view, UINT64 id, const std::wstring& uri, const std::wstring& source,
            bool error_page) {
    // Set before the handlers run, so that a ContentLoading handler that asks for the view's
    // source already gets the new document's.
    view->source = source;
    auto* loading = make_content_loading_args(id, error_page);
    view->loading.fire(as_view(view), loading);
    // Error pages go through the same ContentLoading handlers as real documents; only the
    // arguments' flag and the name of the record tell them apart.
    write(Record(error_page ? "error-page" : "content-loading").text("uri", uri.c_str()));
}

// The main frame's response, as the engine reports it before the document commits.
void receive_response(WebView* view, const std::wstring& uri, const Outcome& outcome) {
    // The request is made up again from the address alone, as a GET without headers; the status
    // and the length come from the test's answer.
    auto* args = make_response_received_args(make_request(L"GET", uri, {}),
                                             make_response_view(outcome.status, outcome.length));
    view->responses.fire(as_view(view), args);
    write(Record("response").text("uri", uri.c_str()).number("status", outcome.status));
}

}  // namespace

// All of it happens before the call returns. If a ContentLoading handler of navigation 1 calls
// Navigate, navigation 2 runs to its own end inside that handler; back in navigation 1 the counter
// reads 2, and 1 ends as cancelled.
void navigate_main(WebView* view, const std::wstring& uri, bool redirected, bool user,
                   const char* cause, bool honour_outcome, const std::wstring* shown_as,
                   const std::wstring& referrer) {
    // Numbers start at 1 and grow by one for each navigation of this view. The same number goes
    // into the starting, loading and completed arguments, so that handlers can match the events of
    // one navigation.
    const UINT64 id = ++view->navigations;
    auto* args = make_navigation_args(uri, redirected, user, id, referrer);
    view->navigation.fire(as_view(view), args);
    // Read only after the handlers have run, since they are the ones that set it in the arguments.
    const bool cancelled = self<NavigationArgs>(args)->cancel;
    write(Record("navigation-starting")
              .text("uri", uri.c_str())
              .text("cause", cause)
              .flag("redirect", redirected)
              .flag("cancelled", cancelled));
    // More than a question: when a newer navigation has taken over, this also reports the end of
    // the present one. A caller that gets true must stop there, or the navigation would complete
    // twice.
    const auto superseded = [view, id, &uri] {
        if (view->navigations == id) return false;
        complete(view, id, uri, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
        return true;
    };
    // Nothing was committed, so the view's source remains that of the document shown before.
    if (cancelled) {
        complete(view, id, uri, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
        return;
    }
    // Stands for success when the view has no answer set or the caller doesn't want it applied. It
    // has to be a named local because outcome below is a reference, to it or to the view's shared
    // answer.
    const Outcome ok;
    const Outcome& outcome = honour_outcome && view->outcome ? *view->outcome : ok;
    // A held navigation has only started: it gets no commit and no completion here, and stays the
    // current one until another raises the counter.
    if (outcome.kind == Outcome::Kind::Hold) return;
    // A failed connection still commits a document, the engine's error page, under the address
    // that failed; shown_as plays no part. The completion then carries the answer's error and an
    // HTTP status of 0, as no server replied.
    if (outcome.kind == Outcome::Kind::Error) {
        commit(view, id, uri, uri, true);
        if (!superseded()) complete(view, id, uri, false, outcome.error, 0);
        return;
    }
    // Only an Http answer reports a response; a plain success goes straight to the commit. The
    // check that follows keeps a navigation replaced by a response handler from overwriting the
    // source of the newer document.
    if (outcome.kind == Outcome::Kind::Http) {
        receive_response(view, uri, outcome);
        if (superseded()) return;
    }
    commit(view, id, uri, shown_as ? *shown_as : uri, false);
    if (superseded()) return;
    // A server's refusal is a document like any other: a 404 commits normally, then completes with
    // success false, the engine status UNKNOWN and 404 as HTTP status. A 302 would count as a
    // success.
    const bool success = outcome.status < 400;
    complete(view, id, uri, success, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN,
             outcome.kind == Outcome::Kind::Http ? outcome.status : 200);
}

namespace {

// The address NavigateToString's document is navigated to.
std::wstring data_url(const std::string& markup) {
    // The standard base64 alphabet, indexed by a six-bit value; a digit out of place would garble
    // the address.
    static constexpr char DIGITS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "data:text/html;charset=utf-8;base64,";
    // Each turn packs up to three bytes into 24 bits and writes them as four characters. Empty
    // markup takes no turn and leaves the prefix alone.
    for (std::size_t i = 0; i < markup.size(); i += 3) {
        // The bytes really present in this group: 3, except in the last one, which may have 1 or
        // 2.
        const std::size_t n = std::min<std::size_t>(3, markup.size() - i);
        unsigned bits = 0;
        // Missing bytes count as zero. The cast to unsigned char matters for UTF-8 text: a
        // negative char would be sign-extended and spoil the bits of the bytes before it.
        for (std::size_t j = 0; j < 3; ++j)
            bits = (bits << 8) | (j < n ? static_cast<unsigned char>(markup[i + j]) : 0);
        // A group of n bytes needs n + 1 digits and is filled up with equals signs. "Hi!" gives
        // SGkh, "Hi" gives SGk= and "H" gives SA==.
        for (std::size_t j = 0; j < 4; ++j)
            out += j <= n ? DIGITS[(bits >> (18 - 6 * j)) & 0x3F] : '=';
    }
    return wide(out);
}

// True at the first filter that fits, false when there are none.
bool filtered(const WebView* view, const std::wstring& uri) {
    for (const auto& filter : view->filters) {
        // With a star, only the text before the first one is compared, as a prefix: "app:*" takes
        // "app:x", and a lone "*" takes everything. Without a star the whole address must be
        // equal.
        const auto star = filter.find(L'*');
        if (star == std::wstring::npos ? uri == filter : uri.starts_with(filter.substr(0, star))) {
            return true;
        }
    }
    return false;
}

}  // namespace

void request_resource(WebView* view, const std::wstring& method, const std::wstring& uri,
                      std::map<std::wstring, std::wstring> headers) {
    // As in the engine, an address no filter covers never reaches the handlers; the record says so
    // and the request ends there.
    if (!filtered(view, uri)) {
        write(Record("resource").text("uri", uri.c_str()).flag("intercepted", false));
        return;
    }
    auto* args = make_resource_args(make_request(method, uri, std::move(headers)));
    view->resources.fire(as_view(view), args);
    // The handlers leave their answer in the arguments, so it can be read only after they have
    // run. The cast holds for responses made by this runtime, which are Response objects
    // underneath.
    auto* response = reinterpret_cast<Response*>(self<ResourceArgs>(args)->response);
    Record record("resource");
    record.text("uri", uri.c_str()).flag("intercepted", true);
    // Without an answer the record still says that the request was intercepted, but has no status,
    // reason, headers or body.
    if (response) {
        record.number("status", response->status)
            .text("reason", response->reason.c_str())
            .text("headers", response->headers.c_str())
            .text("body", read_stream(response->content));
    }
    write(record);
}

// Views share one static vtable; whatever differs between them lives in the WebView, which each
// entry gets back from its This pointer.
WebView* make_web_view() {
    // The versions in between answer no interface of theirs: the client asks for none of them.
    static const ICoreWebView2_19Vtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2_19Vtbl>();
        using V = ICoreWebView2_19;
        v.get_Settings = [](V* This, ICoreWebView2Settings** out) {
            *out = self<WebView>(This)->settings;
            // The client releases the pointer it is handed. Without this reference of its own,
            // that release would use up the one the view holds.
            add_ref(*out);
            return S_OK;
        };
        // Gives the source as the last commit left it: about:blank before any navigation, and
        // again after NavigateToString.
        v.get_Source = [](V* This, LPWSTR* out) {
            return co_string(self<WebView>(This)->source, out);
        };
        v.Navigate = [](V* This, LPCWSTR uri) {
            write(Record("navigate").text("uri", uri));
            // The events of the navigation have already fired when S_OK is returned, and S_OK says
            // nothing of how it ended: a failure is reported through NavigationCompleted alone. A
            // null address is taken as an empty one.
            navigate_main(self<WebView>(This), uri ? uri : L"", false, false, "navigate");
            return S_OK;
        };
        v.NavigateToString = [](V* This, LPCWSTR markup) {
            const std::string text = utf8(markup);
            write(Record("navigate-to-string").text("markup", text));
            // The test's answer is not applied to markup, so a page that the client shows because
            // a load failed does not fail in turn. NavigationStarting handlers see the data:
            // address, while the view's source becomes about:blank. Static, as it is handed over
            // by pointer.
            static const std::wstring blank = L"about:blank";
            navigate_main(self<WebView>(This), data_url(text), false, false, "string", false,
                          &blank);
            return S_OK;
        };
        v.Reload = [](V* This) {
            auto* view = self<WebView>(This);
            write(Record("reload").text("uri", view->source.c_str()));
            // A copy is needed because navigate_main takes the address by reference and changes
            // view->source on the way: a handler that navigates elsewhere would otherwise change
            // the address of this reload too.
            const std::wstring again = view->source;
            navigate_main(view, again, false, false, "reload");
            return S_OK;
        };
        // No history of its own: the record says that the client asked.
        v.GoBack = [](V* This) {
            write(Record("go-back").text("uri", self<WebView>(This)->source.c_str()));
            return S_OK;
        };
        // The event registrations below share this shape: add puts the handler into the list of
        // that event and fills the token, and remove must be given that token for the same event.
        v.add_NavigationCompleted = [](V* This, ICoreWebView2NavigationCompletedEventHandler* h,
                                       EventRegistrationToken* token) {
            return self<WebView>(This)->completed.add(h, token);
        };
        v.remove_NavigationCompleted = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->completed.remove(token, "NavigationCompleted");
        };
        v.add_WebResourceResponseReceived =
            [](V* This, ICoreWebView2WebResourceResponseReceivedEventHandler* h,
               EventRegistrationToken* token) {
                return self<WebView>(This)->responses.add(h, token);
            };
        v.remove_WebResourceResponseReceived = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->responses.remove(token, "WebResourceResponseReceived");
        };
        v.AddScriptToExecuteOnDocumentCreated =
            [](V* This, LPCWSTR source,
               ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
                // Scripts are numbered from 0 in the order they are added, which lets the records
                // show that order. Their source is recorded, not run.
                const int index = self<WebView>(This)->scripts++;
                write(Record("script").number("index", index).text("source", source));
                // The completion comes before the call returns, not later from the message loop,
                // and the handler may be null. The identifier is the same for every script.
                if (handler) handler->lpVtbl->Invoke(handler, S_OK, L"script");
                return S_OK;
            };
        v.add_NavigationStarting = [](V* This, ICoreWebView2NavigationStartingEventHandler* h,
                                      EventRegistrationToken* token) {
            return self<WebView>(This)->navigation.add(h, token);
        };
        v.remove_NavigationStarting = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->navigation.remove(token, "NavigationStarting");
        };
        // Frames have a list of their own although the handler type is the same, so a handler
        // meant for the main frame is not called for a frame's navigation.
        v.add_FrameNavigationStarting = [](V* This, ICoreWebView2NavigationStartingEventHandler* h,
                                           EventRegistrationToken* token) {
            return self<WebView>(This)->frame_navigation.add(h, token);
        };
        v.remove_FrameNavigationStarting = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->frame_navigation.remove(token, "FrameNavigationStarting");
        };
        v.add_ContentLoading = [](V* This, ICoreWebView2ContentLoadingEventHandler* h,
                                  EventRegistrationToken* token) {
            return self<WebView>(This)->loading.add(h, token);
        };
        v.remove_ContentLoading = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->loading.remove(token, "ContentLoading");
        };
        v.add_NewWindowRequested = [](V* This, ICoreWebView2NewWindowRequestedEventHandler* h,
                                      EventRegistrationToken* token) {
            return self<WebView>(This)->new_window.add(h, token);
        };
        v.remove_NewWindowRequested = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->new_window.remove(token, "NewWindowRequested");
        };
        v.add_WebMessageReceived = [](V* This, ICoreWebView2WebMessageReceivedEventHandler* h,
                                      EventRegistrationToken* token) {
            return self<WebView>(This)->messages.add(h, token);
        };
        v.remove_WebMessageReceived = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->messages.remove(token, "WebMessageReceived");
        };
        // A handler alone hears nothing: request_resource calls this list only for addresses
        // covered by a filter from AddWebResourceRequestedFilter.
        v.add_WebResourceRequested = [](V* This, ICoreWebView2WebResourceRequestedEventHandler* h,
                                        EventRegistrationToken* token) {
            return self<WebView>(This)->resources.add(h, token);
        };
        v.remove_WebResourceRequested = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->resources.remove(token, "WebResourceRequested");
        };
        v.AddWebResourceRequestedFilter = [](V* This, LPCWSTR uri,
                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
            // Filters add up, and a repeated one changes nothing since the first match decides. A
            // null filter becomes an empty one, which fits only an empty address. The context is
            // recorded but takes no part in the matching.
            self<WebView>(This)->filters.emplace_back(uri ? uri : L"");
            write(Record("resource-filter").text("uri", uri).number("context", context));
            return S_OK;
        };
        v.add_ProcessFailed = [](V* This, ICoreWebView2ProcessFailedEventHandler* h,
                                 EventRegistrationToken* token) {
            return self<WebView>(This)->failures.add(h, token);
        };
        v.remove_ProcessFailed = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->failures.remove(token, "ProcessFailed");
        };
        v.add_DownloadStarting = [](V* This, ICoreWebView2DownloadStartingEventHandler* h,
                                    EventRegistrationToken* token) {
            return self<WebView>(This)->downloads.add(h, token);
        };
        v.remove_DownloadStarting = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->downloads.remove(token, "DownloadStarting");
        };
        v.add_FrameCreated = [](V* This, ICoreWebView2FrameCreatedEventHandler* h,
                                EventRegistrationToken* token) {
            return self<WebView>(This)->frames_created.add(h, token);
        };
        v.remove_FrameCreated = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->frames_created.remove(token, "FrameCreated");
        };
        v.add_LaunchingExternalUriScheme =
            [](V* This, ICoreWebView2LaunchingExternalUriSchemeEventHandler* h,
               EventRegistrationToken* token) {
                return self<WebView>(This)->launching.add(h, token);
            };
        v.remove_LaunchingExternalUriScheme = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->launching.remove(token, "LaunchingExternalUriScheme");
        };
        v.add_PermissionRequested = [](V* This, ICoreWebView2PermissionRequestedEventHandler* h,
                                       EventRegistrationToken* token) {
            return self<WebView>(This)->permissions.add(h, token);
        };
        v.remove_PermissionRequested = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->permissions.remove(token, "PermissionRequested");
        };
        v.add_ScriptDialogOpening = [](V* This, ICoreWebView2ScriptDialogOpeningEventHandler* h,
                                       EventRegistrationToken* token) {
            return self<WebView>(This)->dialogs.add(h, token);
        };
        v.remove_ScriptDialogOpening = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->dialogs.remove(token, "ScriptDialogOpening");
        };
        v.add_BasicAuthenticationRequested =
            [](V* This, ICoreWebView2BasicAuthenticationRequestedEventHandler* h,
               EventRegistrationToken* token) {
                return self<WebView>(This)->authentications.add(h, token);
            };
        v.remove_BasicAuthenticationRequested = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->authentications.remove(token,
                                                               "BasicAuthenticationRequested");
        };
        v.add_ContextMenuRequested = [](V* This, ICoreWebView2ContextMenuRequestedEventHandler* h,
                                        EventRegistrationToken* token) {
            return self<WebView>(This)->context_menus.add(h, token);
        };
        v.remove_ContextMenuRequested = [](V* This, EventRegistrationToken token) {
            return self<WebView>(This)->context_menus.remove(token, "ContextMenuRequested");
        };
        // Messages posted through the view itself are recorded under frame 0. The plain-text
        // variant below writes a different record name, so a test can tell which of the two calls
        // the client made.
        v.PostWebMessageAsJson = [](V*, LPCWSTR json) {
            write(Record("post").number("frame", 0).text("json", json));
            return S_OK;
        };
        v.PostWebMessageAsString = [](V*, LPCWSTR text) {
            write(Record("post-string").number("frame", 0).text("text", text));
            return S_OK;
        };
        v.put_MemoryUsageTargetLevel = [](V*, COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL level) {
            write(Record("memory-target")
                      .text("level", level == COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW
                                         ? "low"
                                         : "normal"));
            return S_OK;
        };
        return v;
    }();
    auto* view = new WebView();
    // The version 19 vtable starts with the entries of all earlier versions, so it serves each
    // interface in the list. Before another version is added here, the entries it brings need an
    // implementation above.
    view->header = {&vtbl,
                    1,
                    {&IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3,
                     &IID_ICoreWebView2_4, &IID_ICoreWebView2_10, &IID_ICoreWebView2_11,
                     &IID_ICoreWebView2_18, &IID_ICoreWebView2_19}};
    // The new view has its own settings object, from the member initialiser, and a null outcome:
    // until an answer is set, its navigations succeed.
    return view;
}

}  // namespace standin
