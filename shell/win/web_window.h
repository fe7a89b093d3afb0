#pragma once
// One native window: a Win32 top-level window holding a WebView2 controller.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "com.h"
#include "network_watch.h"
#include "page_recovery.h"
#include "shell/assets.h"
#include "shell/backend.h"
#include "shell/context.h"
#include "shell/keys.h"
#include "shell/local_requester.h"
#include "shell/navigation.h"
#include "shell/page_call.h"
#include "shell/window.h"
#include "shell/window_session.h"
#include "window_chrome.h"

namespace shell::win {

inline constexpr wchar_t WINDOW_CLASS[] = L"OstreliaWindow";

// What every window shares: the runtime, the local origin, the page-call layer.
struct WindowServices {
    ICoreWebView2Environment* environment;
    const LocalAssetServer& assets;
    PageCallSink& page_calls;
    const std::optional<WindowIcon>& default_icon;
    const WindowLook& look;
    bool dev_tools;
};

// Registers the window class of all windows.
Result<> register_window_class();

class WebWindow {
  public:
    WebWindow(const WindowSpec& window_spec, std::vector<std::string> all_frame_scripts,
              const WindowServices& services, WindowEvents events);
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    // Creates the native window and starts the web view's creation; a failure when the window
    // cannot be made.
    Result<> open();
    bool closed() const { return hwnd_ == nullptr; }

  private:
    // A sub-frame with its channel, and the count of the documents it has shown.
    struct Frame {
        ComPtr<ICoreWebView2Frame2> frame;
        std::string document;  // the key of the document its replies go to
        // The runtime's id of the frame, where it names one; and whether the frame's current
        // document said so with the window's key (a sandboxed one, or one that runs no script,
        // does not).
        std::optional<UINT32> runtime_id;
        bool keyed_document = false;
        std::vector<Subscription> subscriptions;
    };

    // The Win32 window, the view's creation and what the window itself does (web_window.cpp).
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    void place();
    void set_icons();
    void fit_view();
    void rest_view(bool resting);
    // The runtime made the view's controller, or could not.
    void controller_arrived(Result<ComPtr<ICoreWebView2Controller>> made);
    Result<> configure(ICoreWebView2* view);
    void watch_keys();
    void watch_network();
    // A key the window carries out before the page gets it: true when it was one.
    bool window_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args);
    // Carries out the session's commands: true when they let the engine go on.
    bool carry_out(const Commands& commands);
    bool tell(const Fact& fact) { return carry_out(session_.handle(fact)); }
    // The web engine failed for good.
    void fail(Failure failure);
    // Removes every handler from the runtime's objects.
    void unsubscribe();

    // Navigations, new windows, downloads and the runtime's own launches
    // (web_window_navigation.cpp).
    void watch_navigation(ICoreWebView2* view);
    void watch_downloads_and_launches(ICoreWebView2* view);
    bool main_frame_navigation(ICoreWebView2NavigationStartingEventArgs* args);
    bool sub_frame_navigation(ICoreWebView2NavigationStartingEventArgs* args);
    bool new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* args);
    bool asked_from_origin(ICoreWebView2FrameInfo* asking) const;
    bool download_asked(ICoreWebView2DownloadStartingEventArgs* args);
    bool scheme_launch_asked(ICoreWebView2LaunchingExternalUriSchemeEventArgs* args);
    void main_document_loading(ICoreWebView2* sender);

    // The page channel of every frame (web_window_page_channel.cpp).
    void install_scripts(ICoreWebView2* view);
    void watch_messages(ICoreWebView2* view);
    void watch_frames(ICoreWebView2* view);
    void frame_created(ICoreWebView2FrameCreatedEventArgs* args);
    // A message of a document: `frame` is 0 for the main frame.
    void page_message(std::uint64_t frame, ICoreWebView2WebMessageReceivedEventArgs* args);
    void reply(std::uint64_t frame, const std::string& document, const nlohmann::json& id,
               const std::string& text);
    // The key of the document a frame's replies go to (0: the main frame); none for a frame gone.
    std::string* current_document(std::uint64_t frame);

    // The client's local origin (web_window_local_origin.cpp).
    void watch_local_origin(ICoreWebView2* view);
    LocalRequester requester_of(ComPtr<ICoreWebView2WebResourceRequest>& request) const;
    void serve_local(ICoreWebView2WebResourceRequestedEventArgs* args);

    // Permissions, script dialogs, authentication and the runtime's own features
    // (web_window_frame_requests.cpp).
    void watch_frame_requests(ICoreWebView2* view);
    void set_features(ICoreWebView2Settings* settings, bool menu_filtered) const;
    void context_menu_requested(ICoreWebView2ContextMenuRequestedEventArgs* args);
    void permission_requested(ICoreWebView2PermissionRequestedEventArgs* args);
    void script_dialog_opening(ICoreWebView2ScriptDialogOpeningEventArgs* args);
    bool show_own_dialog(ICoreWebView2ScriptDialogOpeningEventArgs* args, DialogKind asked,
                         const DialogLook& look);
    void authentication_requested(ICoreWebView2BasicAuthenticationRequestedEventArgs* args);

    // The runtime's reports for the page's recovery (web_window_recovery.cpp).
    void watch_recovery(ICoreWebView2* view);
    void show_failure_page(const std::string& markup, const std::string& identity);
    void main_frame_committed(ICoreWebView2ContentLoadingEventArgs* args);
    void response_received(ICoreWebView2WebResourceResponseReceivedEventArgs* args);
    void process_failed(ICoreWebView2ProcessFailedEventArgs* args);

    // A handler's body that runs `body(window, arguments...)` only while the window lives.
    template <class Body>
    auto while_alive(Body body) const;
    void keep(Subscription subscription) { subscriptions_.push_back(std::move(subscription)); }

    WindowSpec spec_;
    std::vector<std::string> all_frame_scripts_;
    WindowServices services_;
    WindowEvents events_;
    HWND hwnd_ = nullptr;
    // The window's scale as the system last told it (WM_DPICHANGED carries the new one).
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    HICON big_icon_ = nullptr;  // made from the context's icon; null when from the resource
    HICON small_icon_ = nullptr;
    bool own_icons_ = false;
    HBRUSH background_ = nullptr;  // the look's colour, until the view covers the window
    std::optional<Rgb> background_colour_;
    std::optional<Command> sign_;  // the progress sign the session asked for
    ProgressSign progress_;
    WindowSession session_;
    bool resting_ = false;       // the session said the view rests, until it wakes
    std::string first_address_;  // what the session loads first, once the view exists
    MainNavigations navigations_;
    std::unique_ptr<NetworkWatch> network_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> view_;
    std::string main_address_;       // the main frame's document, once one is loading
    std::string loading_url_;        // a main-frame navigation let through, until it commits
    std::string main_document_key_;  // the main frame's document that replies go to
    std::string channel_key_;        // what only documents of an origin send
    std::map<std::uint64_t, std::unique_ptr<Frame>> frames_;
    std::uint64_t next_frame_ = 1;
    // Lets callbacks that outlive the window find that it is gone.
    std::shared_ptr<WebWindow*> self_;
    // The view's and the controller's handlers, removed when the window closes.
    std::vector<Subscription> subscriptions_;
};

template <class Body>
auto WebWindow::while_alive(Body body) const {
    return [alive = std::weak_ptr<WebWindow*>(self_), body = std::move(body)](auto... args) {
        auto self = alive.lock();
        if (self && *self) body(**self, args...);
        return S_OK;
    };
}

}  // namespace shell::win
