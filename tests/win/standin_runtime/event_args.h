#pragma once
// The arguments the stand-in's events carry, as objects of the SDK's layouts.

#include <string>
#include <vector>

#include "com_object.h"

namespace standin {

struct NavigationArgs {
    Header header;
    std::wstring uri;
    bool redirected = false;
    bool user = false;
    BOOL cancel = FALSE;
    UINT64 id = 0;
    std::wstring referrer;  // the request's Referer header; none when empty
};

ICoreWebView2NavigationStartingEventArgs* make_navigation_args(std::wstring uri, bool redirected,
                                                               bool user, UINT64 id,
                                                               std::wstring referrer = {});

struct ContentLoadingArgs {
    Header header;
    UINT64 id;
    bool error_page = false;
};

ICoreWebView2ContentLoadingEventArgs* make_content_loading_args(UINT64 id, bool error_page = false);

struct CompletedArgs {
    Header header;
    UINT64 id;
    BOOL success;
    COREWEBVIEW2_WEB_ERROR_STATUS status;
    int http_status;
};

ICoreWebView2NavigationCompletedEventArgs* make_completed_args(UINT64 id, bool success,
                                                               COREWEBVIEW2_WEB_ERROR_STATUS status,
                                                               int http_status);

struct KeyArgs {
    Header header;
    COREWEBVIEW2_KEY_EVENT_KIND kind;
    UINT virtual_key;
    BOOL handled = FALSE;
};

ICoreWebView2AcceleratorKeyPressedEventArgs* make_key_args(COREWEBVIEW2_KEY_EVENT_KIND kind,
                                                           UINT virtual_key);

struct FrameInfo {
    Header header;
    std::wstring name;
    std::wstring source;
    UINT32 frame_id = 0;
};

struct NewWindowArgs {
    Header header;
    std::wstring uri;
    std::wstring source;
    UINT32 frame_id = 0;  // the asking frame's: 0 for the main frame's document
    BOOL handled = FALSE;
    ICoreWebView2* new_window = nullptr;
};

// `frame_id`: the runtime's id of the asking frame (a sub-frame's is its number).
ICoreWebView2NewWindowRequestedEventArgs* make_new_window_args(std::wstring source,
                                                               std::wstring uri,
                                                               UINT32 frame_id = 0);

struct MessageArgs {
    Header header;
    std::wstring source;
    std::wstring json;
};

ICoreWebView2WebMessageReceivedEventArgs* make_message_args(std::wstring source, std::wstring json);

struct ProcessFailedArgs {
    Header header;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    COREWEBVIEW2_PROCESS_FAILED_REASON reason;
};

ICoreWebView2BrowserProcessExitedEventArgs* make_browser_exited_args();

ICoreWebView2ProcessFailedEventArgs* make_process_failed_args(int kind, int reason);

// The runtime is about to hand `uri` to the system's handler of its scheme, asked by a document
// of `origin`.
struct LaunchArgs {
    Header header;
    std::wstring uri;
    std::wstring origin;
    BOOL cancel = FALSE;
};

ICoreWebView2LaunchingExternalUriSchemeEventArgs* make_launch_args(std::wstring uri,
                                                                   std::wstring origin);

// A document at `uri` asks for a permission.
struct PermissionArgs {
    Header header;
    std::wstring uri;
    COREWEBVIEW2_PERMISSION_KIND kind;
    COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
    BOOL saves_in_profile = TRUE;
};

ICoreWebView2PermissionRequestedEventArgs* make_permission_args(std::wstring uri, int kind);

// A document at `uri` opens a script dialog.
struct DialogArgs {
    Header header;
    std::wstring uri;
    COREWEBVIEW2_SCRIPT_DIALOG_KIND kind;
    std::wstring message;
    bool accepted = false;
    std::wstring result;
};

// A dialog's answer given later: recorded as "script-dialog-completed" when completed.
struct DialogDeferral {
    Header header;
    DialogArgs* args;  // holds a reference
};

ICoreWebView2ScriptDialogOpeningEventArgs* make_dialog_args(std::wstring uri, int kind,
                                                            std::wstring message);

// The player asks for the context menu, on a text field (`editable`) or elsewhere; the menu's
// items by their names.
struct ContextMenuArgs {
    Header header;
    bool editable;
    std::vector<std::wstring> items;
    BOOL handled = FALSE;
};

ICoreWebView2ContextMenuRequestedEventArgs* make_context_menu_args(bool editable);

// A server at `uri` asks for Basic credentials.
struct AuthenticationArgs {
    Header header;
    std::wstring uri;
    BOOL cancel = FALSE;
};

ICoreWebView2BasicAuthenticationRequestedEventArgs* make_authentication_args(std::wstring uri);

}  // namespace standin
