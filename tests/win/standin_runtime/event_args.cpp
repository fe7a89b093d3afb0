/*
 * Makes the argument objects that events hand to their handlers, and the smaller objects reachable
 * from them. Each maker fills a vtable on its first call, allocates a struct that begins with a
 * Header pointing at that table, and returns it as the SDK's interface pointer. Getters read what
 * the maker stored or give fixed answers. Setters write into the same struct, so whoever holds the
 * arguments can read the handler's decision from its fields afterwards. Frame details, menu parts
 * and dialog deferrals are created only when a handler asks for them.
 */
#include "event_args.h"

#include <map>

#include "resources.h"

namespace standin {

// The event starts uncancelled, and a handler changes that through put_Cancel. The cast at the end
// works because the Header is the first member, so the struct's address is also the address of the
// vtable pointer that COM callers expect.
ICoreWebView2NavigationStartingEventArgs* make_navigation_args(std::wstring uri, bool redirected,
                                                               bool user, UINT64 id,
                                                               std::wstring referrer) {
    // Built once, on the first call, and shared by later objects. The lambdas must not capture
    // anything, since only captureless ones convert to the function pointers a vtable holds; what
    // differs between objects has to come through `This`.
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
        // The map is rebuilt from the stored referrer at each call, and nothing done to the
        // returned headers is written back to these arguments.
        v.get_RequestHeaders = [](ICoreWebView2NavigationStartingEventArgs* This,
                                  ICoreWebView2HttpRequestHeaders** out) {
            std::map<std::wstring, std::wstring> headers;
            const std::wstring& referrer = self<NavigationArgs>(This)->referrer;
            // The test keeps "no Referer header" distinct from "a Referer header with an empty
            // value"; indexing the map without it would create the entry.
            if (!referrer.empty()) headers[L"Referer"] = referrer;
            *out = make_request_headers(std::move(headers));
            return S_OK;
        };
        return v;
    }();
    // The values go in by position, in the order NavigationArgs declares its members. FALSE for
    // `cancel` has to be spelled out because `id` and `referrer` follow it. `redirected` and
    // `user` are both bool, so the compiler would not notice if they were swapped.
    auto* args = new NavigationArgs{{&vtbl, 1, {&IID_ICoreWebView2NavigationStartingEventArgs}},
                                    std::move(uri),
                                    redirected,
                                    user,
                                    FALSE,
                                    id,
                                    std::move(referrer)};
    return reinterpret_cast<ICoreWebView2NavigationStartingEventArgs*>(args);
}

// The id is how a handler ties this event to the starting and completed events of the same
// navigation, so the caller must pass the same number to all three makers.
ICoreWebView2ContentLoadingEventArgs* make_content_loading_args(UINT64 id, bool error_page) {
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

// The success flag, error status and HTTP status are stored as given and never compared, so the
// caller must keep them consistent. A 404, for instance, is reported as a success or a failure
// purely according to `success`.
ICoreWebView2NavigationCompletedEventArgs* make_completed_args(UINT64 id, bool success,
                                                               COREWEBVIEW2_WEB_ERROR_STATUS status,
                                                               int http_status) {
    // The table is that of the second interface. Its first entries are those of the base
    // interface, which is why one object can answer to both IIDs and be returned as the base type.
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
        // This entry belongs to the second interface, so a handler has to query for that one
        // before it can call it.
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

// Only the kind of event and the virtual key vary between key events; the remaining details are
// fixed below. The event starts unhandled, from the initializer in KeyArgs.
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
        // The low bits of a Win32 key message's LParam are the repeat count, so 1 agrees with the
        // repeat count given by get_PhysicalKeyStatus.
        v.get_KeyEventLParam = [](A*, INT* out) {
            *out = 1;
            return S_OK;
        };
        // One repeat, scan code 0 and no flags, whatever the event's kind. A key-up therefore
        // looks like a key-down here, and a handler must tell them apart by get_KeyEventKind.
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

namespace {

// Describes the frame that asked for a new window. The frame's name is left empty; its kind is not
// stored but worked out from the id, so the two cannot disagree.
ICoreWebView2FrameInfo* make_frame_info(std::wstring source, UINT32 frame_id) {
    static const ICoreWebView2FrameInfo2Vtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2FrameInfo2Vtbl>();
        using Info = ICoreWebView2FrameInfo2;
        v.get_Name = [](Info* This, LPWSTR* out) {
            return co_string(self<FrameInfo>(This)->name, out);
        };
        v.get_Source = [](Info* This, LPWSTR* out) {
            return co_string(self<FrameInfo>(This)->source, out);
        };
        v.get_FrameId = [](Info* This, UINT32* out) {
            *out = self<FrameInfo>(This)->frame_id;
            return S_OK;
        };
        // Frame 0 is the main frame's; any other number a sub-frame's.
        v.get_FrameKind = [](Info* This, COREWEBVIEW2_FRAME_KIND* out) {
            *out = self<FrameInfo>(This)->frame_id == 0 ? COREWEBVIEW2_FRAME_KIND_MAIN_FRAME
                                                        : COREWEBVIEW2_FRAME_KIND_IFRAME;
            return S_OK;
        };
        return v;
    }();
    auto* info =
        new FrameInfo{{&vtbl, 1, {&IID_ICoreWebView2FrameInfo, &IID_ICoreWebView2FrameInfo2}},
                      L"",
                      std::move(source),
                      frame_id};
    return reinterpret_cast<ICoreWebView2FrameInfo*>(info);
}

}  // namespace

// Takes the source before the target URI, while NewWindowArgs declares them the other way round.
// The request starts unhandled and without a new window, from the struct's initializers.
ICoreWebView2NewWindowRequestedEventArgs* make_new_window_args(std::wstring source,
                                                               std::wstring uri, UINT32 frame_id) {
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
        // Every request counts as started by the user, so a handler that blocks windows opened
        // without a user gesture will not block these for that reason.
        v.get_IsUserInitiated = [](Args*, BOOL* out) {
            *out = TRUE;
            return S_OK;
        };
        v.get_Name = [](Args*, LPWSTR* out) { return co_string(L"", out); };
        // Each call makes a new frame object. The source is passed by value, so the arguments keep
        // their own copy and a second call gives the same answer.
        v.get_OriginalSourceFrameInfo = [](Args* This, ICoreWebView2FrameInfo** out) {
            auto* state = self<NewWindowArgs>(This);
            *out = make_frame_info(state->source, state->frame_id);
            return S_OK;
        };
        return v;
    }();
    // `uri` comes before `source` here, to match the order of the struct's members rather than of
    // the parameters. Both are strings, so a swap would compile and report the opener's address as
    // the target.
    auto* args = new NewWindowArgs{{&vtbl,
                                    1,
                                    {&IID_ICoreWebView2NewWindowRequestedEventArgs,
                                     &IID_ICoreWebView2NewWindowRequestedEventArgs2,
                                     &IID_ICoreWebView2NewWindowRequestedEventArgs3}},
                                   std::move(uri),
                                   std::move(source),
                                   frame_id};
    return reinterpret_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args);
}

// The message is handed on as it came, without parsing, so `json` must already be JSON text: a
// script's string hello has to arrive with its quotation marks, as "hello".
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

// A normal end: every view was closed.
ICoreWebView2BrowserProcessExitedEventArgs* make_browser_exited_args() {
    static const ICoreWebView2BrowserProcessExitedEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2BrowserProcessExitedEventArgsVtbl>();
        using A = ICoreWebView2BrowserProcessExitedEventArgs;
        // The kind is fixed at normal, so these arguments cannot stand for a browser process that
        // failed; make_process_failed_args covers failures.
        v.get_BrowserProcessExitKind = [](A*, COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* out) {
            *out = COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL;
            return S_OK;
        };
        v.get_BrowserProcessId = [](A*, UINT32* out) {
            *out = 0;
            return S_OK;
        };
        return v;
    }();
    // These arguments hold no data of their own, so a bare Header is the whole object and the
    // getters ignore `This`.
    auto* args = new Header{&vtbl, 1, {&IID_ICoreWebView2BrowserProcessExitedEventArgs}};
    return reinterpret_cast<ICoreWebView2BrowserProcessExitedEventArgs*>(args);
}

// Both numbers are cast to the SDK's enumerations without a range check, so the caller must pass
// values those enumerations define.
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
        // The exit code is the same for every kind and reason, so a handler cannot tell failures
        // apart by it.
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

// A launch goes uncancelled unless a handler calls put_Cancel: the initializer in LaunchArgs sets
// the flag, since only the two strings are given below.
ICoreWebView2LaunchingExternalUriSchemeEventArgs* make_launch_args(std::wstring uri,
                                                                   std::wstring origin) {
    static const ICoreWebView2LaunchingExternalUriSchemeEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2LaunchingExternalUriSchemeEventArgsVtbl>();
        using A = ICoreWebView2LaunchingExternalUriSchemeEventArgs;
        v.get_Uri = [](A* This, LPWSTR* out) {
            return co_string(self<LaunchArgs>(This)->uri, out);
        };
        v.get_InitiatingOrigin = [](A* This, LPWSTR* out) {
            return co_string(self<LaunchArgs>(This)->origin, out);
        };
        v.get_IsUserInitiated = [](A*, BOOL* out) {
            *out = TRUE;
            return S_OK;
        };
        v.get_Cancel = [](A* This, BOOL* out) {
            *out = self<LaunchArgs>(This)->cancel;
            return S_OK;
        };
        // Only the flag changes here. Acting on it is left to whoever raised the event, once the
        // handler has returned.
        v.put_Cancel = [](A* This, BOOL cancel) {
            self<LaunchArgs>(This)->cancel = cancel;
            return S_OK;
        };
        return v;
    }();
    auto* args = new LaunchArgs{{&vtbl, 1, {&IID_ICoreWebView2LaunchingExternalUriSchemeEventArgs}},
                                std::move(uri),
                                std::move(origin)};
    return reinterpret_cast<ICoreWebView2LaunchingExternalUriSchemeEventArgs*>(args);
}

// A handler that does nothing leaves the state at default, which is neither allow nor deny, and
// leaves saving in the profile on. Code reading the answer must therefore expect three states, not
// two. `kind` is cast without a range check.
ICoreWebView2PermissionRequestedEventArgs* make_permission_args(std::wstring uri, int kind) {
    static const ICoreWebView2PermissionRequestedEventArgs3Vtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2PermissionRequestedEventArgs3Vtbl>();
        using A = ICoreWebView2PermissionRequestedEventArgs3;
        v.get_Uri = [](A* This, LPWSTR* out) {
            return co_string(self<PermissionArgs>(This)->uri, out);
        };
        v.get_PermissionKind = [](A* This, COREWEBVIEW2_PERMISSION_KIND* out) {
            *out = self<PermissionArgs>(This)->kind;
            return S_OK;
        };
        // As with new windows, the request always counts as the user's own, whatever its kind.
        v.get_IsUserInitiated = [](A*, BOOL* out) {
            *out = TRUE;
            return S_OK;
        };
        v.get_State = [](A* This, COREWEBVIEW2_PERMISSION_STATE* out) {
            *out = self<PermissionArgs>(This)->state;
            return S_OK;
        };
        v.put_State = [](A* This, COREWEBVIEW2_PERMISSION_STATE state) {
            self<PermissionArgs>(This)->state = state;
            return S_OK;
        };
        v.get_SavesInProfile = [](A* This, BOOL* out) {
            *out = self<PermissionArgs>(This)->saves_in_profile;
            return S_OK;
        };
        // Independent of put_State: a handler can allow or deny a request and still ask, with
        // FALSE here, that the choice not be remembered.
        v.put_SavesInProfile = [](A* This, BOOL saves) {
            self<PermissionArgs>(This)->saves_in_profile = saves;
            return S_OK;
        };
        return v;
    }();
    auto* args = new PermissionArgs{{&vtbl,
                                     1,
                                     {&IID_ICoreWebView2PermissionRequestedEventArgs,
                                      &IID_ICoreWebView2PermissionRequestedEventArgs2,
                                      &IID_ICoreWebView2PermissionRequestedEventArgs3}},
                                    std::move(uri),
                                    static_cast<COREWEBVIEW2_PERMISSION_KIND>(kind),
                                    COREWEBVIEW2_PERMISSION_STATE_DEFAULT,
                                    TRUE};
    return reinterpret_cast<ICoreWebView2PermissionRequestedEventArgs*>(args);
}

namespace {

// Makes the object a handler keeps when it wants to answer a dialog after its event function has
// returned. It points at the dialog's own arguments instead of copying the answer, which is not
// known yet.
ICoreWebView2Deferral* make_dialog_deferral(DialogArgs* args) {
    static const ICoreWebView2DeferralVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2DeferralVtbl>();
        // Reads the answer at the moment of completion, so whatever was set after GetDeferral
        // counts. If a handler takes the deferral, then sets the result to "blue", accepts and
        // completes, the record says accepted with "blue"; completing without Accept records it as
        // not accepted.
        v.Complete = [](ICoreWebView2Deferral* This) {
            const DialogArgs* args = self<DialogDeferral>(This)->args;
            write(Record("script-dialog-completed")
                      .text("uri", args->uri.c_str())
                      .flag("accepted", args->accepted)
                      .text("result", args->result.c_str()));
            return S_OK;
        };
        return v;
    }();
    // The deferral may be completed long after the event has ended, so it needs its own reference;
    // otherwise Complete could read arguments already freed.
    add_ref(args);
    auto* deferral = new DialogDeferral{{&vtbl, 1, {&IID_ICoreWebView2Deferral}}, args};
    return reinterpret_cast<ICoreWebView2Deferral*>(deferral);
}

}  // namespace

// The dialog starts as not accepted with an empty result, so one that a handler leaves alone reads
// as dismissed. `kind` is cast to the SDK's enumeration without a range check.
ICoreWebView2ScriptDialogOpeningEventArgs* make_dialog_args(std::wstring uri, int kind,
                                                            std::wstring message) {
    static const ICoreWebView2ScriptDialogOpeningEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2ScriptDialogOpeningEventArgsVtbl>();
        using A = ICoreWebView2ScriptDialogOpeningEventArgs;
        v.get_Uri = [](A* This, LPWSTR* out) {
            return co_string(self<DialogArgs>(This)->uri, out);
        };
        v.get_Kind = [](A* This, COREWEBVIEW2_SCRIPT_DIALOG_KIND* out) {
            *out = self<DialogArgs>(This)->kind;
            return S_OK;
        };
        v.get_Message = [](A* This, LPWSTR* out) {
            return co_string(self<DialogArgs>(This)->message, out);
        };
        v.get_DefaultText = [](A*, LPWSTR* out) { return co_string(L"", out); };
        // Only sets the flag; the record is written by the deferral's Complete. Accept and
        // put_ResultText can therefore come in either order, as long as both precede Complete.
        v.Accept = [](A* This) {
            self<DialogArgs>(This)->accepted = true;
            return S_OK;
        };
        v.get_ResultText = [](A* This, LPWSTR* out) {
            return co_string(self<DialogArgs>(This)->result, out);
        };
        v.put_ResultText = [](A* This, LPCWSTR text) {
            // Building a std::wstring from a null pointer is undefined behaviour, so null is taken
            // as an empty result.
            self<DialogArgs>(This)->result = text ? text : L"";
            return S_OK;
        };
        // Each call makes another deferral, but they all point at these same arguments and so
        // report the same answer.
        v.GetDeferral = [](A* This, ICoreWebView2Deferral** out) {
            *out = make_dialog_deferral(self<DialogArgs>(This));
            return S_OK;
        };
        return v;
    }();
    auto* args = new DialogArgs{{&vtbl, 1, {&IID_ICoreWebView2ScriptDialogOpeningEventArgs}},
                                std::move(uri),
                                static_cast<COREWEBVIEW2_SCRIPT_DIALOG_KIND>(kind),
                                std::move(message),
                                false,
                                L""};
    return reinterpret_cast<ICoreWebView2ScriptDialogOpeningEventArgs*>(args);
}

// Only the URI varies; the challenge is a fixed text. The request starts uncancelled.
ICoreWebView2BasicAuthenticationRequestedEventArgs* make_authentication_args(std::wstring uri) {
    static const ICoreWebView2BasicAuthenticationRequestedEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2BasicAuthenticationRequestedEventArgsVtbl>();
        using A = ICoreWebView2BasicAuthenticationRequestedEventArgs;
        v.get_Uri = [](A* This, LPWSTR* out) {
            return co_string(self<AuthenticationArgs>(This)->uri, out);
        };
        v.get_Challenge = [](A*, LPWSTR* out) {
            // The accented letter is written as an escape, so its value does not depend on the
            // encoding the compiler assumes for this source. It also gives the handler a challenge
            // with text beyond ASCII.
            return co_string(L"Basic realm=\"Tolva Marvolen : session expir\u00e9e\"", out);
        };
        v.get_Cancel = [](A* This, BOOL* out) {
            *out = self<AuthenticationArgs>(This)->cancel;
            return S_OK;
        };
        v.put_Cancel = [](A* This, BOOL cancel) {
            self<AuthenticationArgs>(This)->cancel = cancel;
            return S_OK;
        };
        return v;
    }();
    auto* args = new AuthenticationArgs{
        {&vtbl, 1, {&IID_ICoreWebView2BasicAuthenticationRequestedEventArgs}},
        std::move(uri),
        FALSE};
    return reinterpret_cast<ICoreWebView2BasicAuthenticationRequestedEventArgs*>(args);
}

namespace {

// What the runtime's default menu holds, on a text field or elsewhere.
const std::vector<std::wstring> MENU_ITEMS{
    L"undo", L"redo",   L"cut",    L"copy",  L"paste",      L"selectAll",
    L"back", L"reload", L"saveAs", L"print", L"viewSource", L"inspectElement"};

// An item keeps its own copy of the name, so it stays usable after its entry has been removed from
// the menu or the arguments are gone.
struct MenuItem {
    Header header;
    std::wstring name;
};

ICoreWebView2ContextMenuItem* make_menu_item(const std::wstring& name) {
    static const ICoreWebView2ContextMenuItemVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2ContextMenuItemVtbl>();
        v.get_Name = [](ICoreWebView2ContextMenuItem* This, LPWSTR* out) {
            return co_string(self<MenuItem>(This)->name, out);
        };
        return v;
    }();
    auto* item = new MenuItem{{&vtbl, 1, {&IID_ICoreWebView2ContextMenuItem}}, name};
    return reinterpret_cast<ICoreWebView2ContextMenuItem*>(item);
}

// The collection is the arguments' own list, seen through its interface.
struct MenuItems {
    Header header;
    // Counted as a reference: make_menu_items takes it before storing the pointer.
    ContextMenuArgs* args;
};

// Each call makes a new collection object, but those made for the same arguments share one list.
// An item removed through one is gone from the others, and the list left in the arguments is the
// handler's final menu.
ICoreWebView2ContextMenuItemCollection* make_menu_items(ContextMenuArgs* args) {
    static const ICoreWebView2ContextMenuItemCollectionVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2ContextMenuItemCollectionVtbl>();
        using C = ICoreWebView2ContextMenuItemCollection;
        v.get_Count = [](C* This, UINT32* out) {
            *out = static_cast<UINT32>(self<MenuItems>(This)->args->items.size());
            return S_OK;
        };
        // Makes a new item object at each call, so asking twice for one index gives two objects
        // with the same name. With an index out of range, `out` is left untouched.
        v.GetValueAtIndex = [](C* This, UINT32 index, ICoreWebView2ContextMenuItem** out) {
            const auto& items = self<MenuItems>(This)->args->items;
            if (index >= items.size()) return E_INVALIDARG;
            *out = make_menu_item(items[index]);
            return S_OK;
        };
        // Later items move down by one. In the full list of 12, removing index 2 ("cut") puts
        // "copy" at index 2 and leaves 11, so a loop that removes several items should run from
        // the last index to the first, or not advance after a removal.
        v.RemoveValueAtIndex = [](C* This, UINT32 index) {
            auto& items = self<MenuItems>(This)->args->items;
            // Erasing at or past the end of a vector is undefined behaviour, so the index is
            // checked first. This also covers an empty list, where even index 0 is refused.
            if (index >= items.size()) return E_INVALIDARG;
            items.erase(items.begin() + index);
            return S_OK;
        };
        return v;
    }();
    // Keeps the list alive for as long as a handler holds the collection, even if it has let go of
    // the event's arguments.
    add_ref(args);
    auto* items = new MenuItems{{&vtbl, 1, {&IID_ICoreWebView2ContextMenuItemCollection}}, args};
    return reinterpret_cast<ICoreWebView2ContextMenuItemCollection*>(items);
}

// Holds a copy of the flag and no pointer to the arguments, so unlike the collection it needs no
// reference to them.
struct MenuTarget {
    Header header;
    bool editable;
};

ICoreWebView2ContextMenuTarget* make_menu_target(bool editable) {
    static const ICoreWebView2ContextMenuTargetVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2ContextMenuTargetVtbl>();
        v.get_IsEditable = [](ICoreWebView2ContextMenuTarget* This, BOOL* out) {
            *out = self<MenuTarget>(This)->editable;
            return S_OK;
        };
        return v;
    }();
    auto* target = new MenuTarget{{&vtbl, 1, {&IID_ICoreWebView2ContextMenuTarget}}, editable};
    return reinterpret_cast<ICoreWebView2ContextMenuTarget*>(target);
}

}  // namespace

// `editable` is reported only through the target. The items offered are the same in both cases, so
// a handler that wants a different menu on a text field has to check the target and remove items
// itself.
ICoreWebView2ContextMenuRequestedEventArgs* make_context_menu_args(bool editable) {
    static const ICoreWebView2ContextMenuRequestedEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2ContextMenuRequestedEventArgsVtbl>();
        using A = ICoreWebView2ContextMenuRequestedEventArgs;
        v.get_MenuItems = [](A* This, ICoreWebView2ContextMenuItemCollection** out) {
            *out = make_menu_items(self<ContextMenuArgs>(This));
            return S_OK;
        };
        v.get_ContextMenuTarget = [](A* This, ICoreWebView2ContextMenuTarget** out) {
            *out = make_menu_target(self<ContextMenuArgs>(This)->editable);
            return S_OK;
        };
        v.get_Handled = [](A* This, BOOL* out) {
            *out = self<ContextMenuArgs>(This)->handled;
            return S_OK;
        };
        v.put_Handled = [](A* This, BOOL handled) {
            self<ContextMenuArgs>(This)->handled = handled;
            return S_OK;
        };
        return v;
    }();
    // MENU_ITEMS is copied into each new object, so what a handler removes from one menu is back
    // in the next.
    auto* args = new ContextMenuArgs{
        {&vtbl, 1, {&IID_ICoreWebView2ContextMenuRequestedEventArgs}}, editable, MENU_ITEMS, FALSE};
    return reinterpret_cast<ICoreWebView2ContextMenuRequestedEventArgs*>(args);
}

}  // namespace standin
