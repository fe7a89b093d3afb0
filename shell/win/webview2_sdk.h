/*
 * Maps a COM interface type to its IID at compile time. The primary template has no body; the
 * macro stamps out one specialization for each interface listed, and iid_of() reads the identifier
 * back from it. Code that queries for an interface, or answers such a query, can then name the
 * type once, so that identifier and pointer type cannot drift apart. Nothing runs at startup and
 * no state is kept.
 */
#pragma once
// Microsoft's WebView2 SDK as this back end uses it: the package's header, and the interface
// identifiers it defines, reached by type (mingw has no __uuidof for the SDK's interfaces).

#include <windows.h>
// The SDK's header comes after <windows.h>.
#include <WebView2.h>

namespace shell::win {

// Declared without a definition: asking for an interface that is not in the list below stops the
// build instead of yielding some wrong identifier.
template <class Interface>
struct InterfaceId;

// The argument is pasted into the constant's name, so ICoreWebView2_2 gives IID_ICoreWebView2_2.
// It must therefore be the plain interface name, without a namespace or an alias, and a constant
// of that name must be declared. The semicolon comes from the line that uses the macro.
#define OSTRELIA_WEBVIEW2_IID(Interface)                    \
    template <>                                             \
    struct InterfaceId<Interface> {                         \
        static const IID& get() { return IID_##Interface; } \
    }

// A type may stand here once, since a second specialization is a redefinition; the order of the
// lines has no effect.
OSTRELIA_WEBVIEW2_IID(IUnknown);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2_2);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2_4);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2_18);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2_19);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2Frame2);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2Frame5);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2FrameInfo2);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2NewWindowRequestedEventArgs3);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2Controller);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2Controller2);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2ProcessFailedEventArgs2);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2Environment);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2Environment5);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2BrowserProcessExitedEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2EnvironmentOptions);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2EnvironmentOptions4);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2CustomSchemeRegistration);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2NavigationStartingEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2ContentLoadingEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2NewWindowRequestedEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2WebMessageReceivedEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2WebResourceRequestedEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2ProcessFailedEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2NavigationCompletedEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2WebResourceResponseReceivedEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2AcceleratorKeyPressedEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2FrameCreatedEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2DownloadStartingEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2FrameWebMessageReceivedEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2FrameContentLoadingEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2FrameDestroyedEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2LaunchingExternalUriSchemeEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2_10);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2_11);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2ContextMenuRequestedEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2Deferral);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2Settings3);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2Settings4);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2PermissionRequestedEventArgs3);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2PermissionRequestedEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2ScriptDialogOpeningEventHandler);
OSTRELIA_WEBVIEW2_IID(ICoreWebView2BasicAuthenticationRequestedEventHandler);

#undef OSTRELIA_WEBVIEW2_IID

template <class Interface>
const IID& iid_of() {
    // The reference is to the header's own constant, so it stays valid after the call.
    return InterfaceId<Interface>::get();
}

}  // namespace shell::win
