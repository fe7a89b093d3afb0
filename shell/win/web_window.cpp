/*
 * Builds one top-level window, puts a WebView2 view in it and turns window messages and keys into
 * facts for the session, whose answering commands `carry_out` performs. The constructor only
 * stores what the session wants at the start; `open` then makes the Win32 window and asks for the
 * controller, which arrives later in `controller_arrived`. That step sets the view up before its
 * first navigation. `hwnd_`, `controller_` and `view_` may each be null along the way, so methods
 * test them before use. Closing runs through WM_DESTROY, or through the destructor if the window
 * still stands.
 */
#include "web_window.h"

// The window itself: the Win32 window, the view's creation in it, and the keys the window
// carries out. Navigation, the page channel, the local origin and the recovery glue are in the
// web_window_*.cpp files beside this one.
#include "shell/backend.h"
#include "shell/geometry.h"
#include "shell/page_api.h"
#include "wide.h"
#include "window_icon.h"

namespace shell::win {

namespace {

// Shared by `CreateWindowExW` in `open` and the frame calculation below. The two must agree, or
// the sizes worked out from the content would not fit the real frame.
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW;
constexpr DWORD WINDOW_EX_STYLE = 0;
constexpr WORD APPLICATION_ICON = 32512;  // the icon group the executable carries

// Grows an empty client rectangle to its outer frame, so the edges themselves are the border
// widths. Left and top come out negative and are negated: {-8, -31, 8, 8} gives left 8, right 8,
// top 31, bottom 8. FALSE says the window has no menu bar.
FrameExtents frame_for_dpi(UINT dpi) {
    RECT rect{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&rect, WINDOW_STYLE, FALSE, WINDOW_EX_STYLE, dpi);
    return {-rect.left, rect.right, -rect.top, rect.bottom};
}

// The primary monitor has its top-left corner at (0, 0) in virtual screen coordinates, so this
// point finds it.
HMONITOR primary_monitor() {
    return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
}

}  // namespace

Result<> register_window_class() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    // Messages sent during creation go to the default procedure, since no WebWindow is attached
    // yet. `open` puts `window_proc` in place for each window once its object can be found.
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = WINDOW_CLASS;
    // A class that is already registered counts as success, so a repeated call does no harm.
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return window_class_not_registered(GetLastError());
    }
    return {};
}

// `session_` is built from `spec_` and `services_`, which works because the header declares those
// members before it; keep that order. There is no window yet, so the session's opening commands
// are stored for `open` and `controller_arrived` to use, and kinds other than these three are
// dropped.
WebWindow::WebWindow(const WindowSpec& window_spec, std::vector<std::string> all_frame_scripts,
                     const WindowServices& services, WindowEvents events)
    : spec_(window_spec),
      all_frame_scripts_(std::move(all_frame_scripts)),
      services_(services),
      events_(std::move(events)),
      session_(SessionSetup{spec_.label, spec_.title, spec_.url.serialize(), spec_.on_navigation,
                            services_.look}),
      self_(std::make_shared<WebWindow*>(this)) {
    // The look from the first frame on; the first load once the view exists.
    for (const Command& command : session_.handle(WindowOpened{})) {
        if (command.what == Do::SetBackground) {
            background_colour_ = command.colour;
            background_ = CreateSolidBrush(window_colour(command.colour));
        } else if (command.what == Do::ShowProgressSign) {
            sign_ = command;
        } else if (command.what == Do::Load) {
            first_address_ = command.address;
        }
    }
}

// `self_` is emptied first, so a callback that fires during the teardown finds the window gone.
// Handlers come off before the controller they are attached to is closed.
WebWindow::~WebWindow() {
    *self_ = nullptr;
    unsubscribe();
    if (controller_) controller_->Close();
    if (hwnd_) {
        // Detaching the object before `DestroyWindow` keeps WM_DESTROY away from `handle`, so
        // destroying a WebWindow does not call `events_.closed`. After an ordinary close `hwnd_`
        // is already null and this block is skipped.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW));
        DestroyWindow(hwnd_);
    }
    // Icons loaded with LR_SHARED belong to the system and must not be destroyed; only those made
    // by `icon_from_rgba` are freed here.
    if (own_icons_) {
        if (big_icon_) DestroyIcon(big_icon_);
        if (small_icon_) DestroyIcon(small_icon_);
    }
    if (background_) DeleteObject(background_);
}

// The channel key is made first, so a failure there returns before any window exists. Success
// means only that the view was asked for: later failures reach the owner through
// `events_.not_built` or `events_.engine_failed`.
Result<> WebWindow::open() {
    auto key = page_channel_key(system_nonce_source());
    if (!key) return key.error();
    channel_key_ = std::move(*key);
    const std::wstring title = to_wide(spec_.title);
    hwnd_ = CreateWindowExW(WINDOW_EX_STYLE, WINDOW_CLASS, title.c_str(), WINDOW_STYLE,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_) {
        return window_not_created(GetLastError());
    }
    // `GetDpiForWindow` gives 0 on failure; the default of 96 then stands, which keeps the scale
    // at 1.0.
    if (const UINT dpi = GetDpiForWindow(hwnd_)) dpi_ = dpi;
    // The object pointer goes in before the procedure, so `window_proc` can reach the object from
    // its first message. `place` comes after both, which lets the minimum size in `handle` apply
    // to the first sizing too.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WebWindow::window_proc));
    set_icons();
    place();
    if (sign_) progress_.start(hwnd_, background_colour_, sign_->delay, sign_->size, dpi_);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    // Forces the first paint now instead of waiting for the event loop, so the background shows
    // while the view is still being made.
    UpdateWindow(hwnd_);

    std::weak_ptr<WebWindow*> alive = self_;
    // Does not use `while_alive`, because a controller that arrives after the object is gone still
    // has to be closed, and `while_alive` would just skip the body.
    auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [alive](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
            auto made = given(result, controller);
            auto self = alive.lock();
            if (self && *self) {
                (*self)->controller_arrived(std::move(made));
            } else if (made) {
                (*made)->Close();  // gone while the view was being made: the view goes too
            }
            return S_OK;
        });
    if (auto asked =
            checked(services_.environment->CreateCoreWebView2Controller(hwnd_, handler.get()));
        !asked) {
        // The native window stays up on this path, with `hwnd_` set, until the destructor takes it
        // down.
        return view_not_created(asked.error().code);
    }
    return {};
}

// Sizes the window from its content within the primary monitor's work area, which leaves out the
// taskbar. At 144 dpi the scale is 144 / 96 = 1.5. If the monitor cannot be read, the size and
// position the system chose at creation remain.
void WebWindow::place() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(primary_monitor(), &monitor)) return;
    const double scale = dpi_ / double(USER_DEFAULT_SCREEN_DPI);
    const RECT& work = monitor.rcWork;

    const FrameExtents frame = frame_for_dpi(dpi_);
    const Placement placement = place_window(
        spec_, scale, {work.left, work.top, work.right - work.left, work.bottom - work.top}, frame);

    // `SetWindowPos` wants the outer size, so the frame is added to the content: 1200 pixels of
    // content with 8 on either side makes 1216.
    const int width = placement.content.width + frame.left + frame.right;
    const int height = placement.content.height + frame.top + frame.bottom;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    int x = 0;
    int y = 0;
    if (placement.position) {
        x = placement.position->x;
        y = placement.position->y;
    } else {
        // Without a position of its own the window stays where CW_USEDEFAULT put it, and the zeros
        // in `x` and `y` are ignored.
        flags |= SWP_NOMOVE;
    }
    SetWindowPos(hwnd_, nullptr, x, y, width, height, flags);
}

void WebWindow::set_icons() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    big_icon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(APPLICATION_ICON),
                                              IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                              GetSystemMetrics(SM_CYICON), LR_SHARED));
    small_icon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(APPLICATION_ICON),
                                                IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    // The context's icon is used only when the executable has no big icon of its own. Both sizes
    // then come from the same picture, and `own_icons_` hands their release to the destructor.
    if (!big_icon_ && services_.default_icon) {
        big_icon_ = icon_from_rgba(*services_.default_icon);
        small_icon_ = icon_from_rgba(*services_.default_icon);
        own_icons_ = true;
    }
    if (big_icon_) SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon_));
    if (small_icon_) {
        SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));
    }
}

// At rest the controller's view is hidden, which stops its painting and its timers as the
// runtime does for a hidden view, and the runtime is asked to keep its memory low.
void WebWindow::rest_view(bool resting) {
    // Recorded even when there is no controller, since the window may be minimised before the view
    // arrives; `controller_arrived` reads it to put a new view to rest.
    resting_ = resting;
    if (!controller_) return;
    if (auto view19 = view_.as<ICoreWebView2_19>()) {
        view19->put_MemoryUsageTargetLevel(resting ? COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW
                                                   : COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL);
    }
    controller_->put_IsVisible(resting ? FALSE : TRUE);
}

// Bounds are the client area in physical pixels. The view does not follow its parent by itself, so
// this runs after each size or scale change and once when the controller arrives.
void WebWindow::fit_view() {
    if (!controller_ || !hwnd_) return;
    RECT bounds{};
    GetClientRect(hwnd_, &bounds);
    controller_->put_Bounds(bounds);
}

// The stored pointer is null before `open` sets it and after the destructor clears it; messages at
// those times get the default treatment.
LRESULT CALLBACK WebWindow::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<WebWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->handle(hwnd, message, wparam, lparam);
}

// A case that returns has dealt with the message; one that breaks goes on to `DefWindowProcW`.
// Calls such as `SetWindowPos` and `DestroyWindow` send messages at once, so this method can be
// re-entered from inside its own cases.
LRESULT WebWindow::handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_GETMINMAXINFO: {
            if (!spec_.min_inner_size) break;
            const double scale = dpi_ / double(USER_DEFAULT_SCREEN_DPI);
            const FrameExtents frame = frame_for_dpi(dpi_);
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            // The specification gives the minimum for the content in logical units, while Windows
            // wants the outer size in physical pixels, so it is scaled first and the unscaled
            // frame width added after.
            info->ptMinTrackSize.x =
                to_physical(spec_.min_inner_size->width, scale) + frame.left + frame.right;
            info->ptMinTrackSize.y =
                to_physical(spec_.min_inner_size->height, scale) + frame.top + frame.bottom;
            return 0;
        }
        case WM_SIZE:
            // Only the minimised state is filled in, as WM_SIZE says nothing about the rest. The
            // other size codes concern other windows being maximised and bring no fact.
            if (wparam == SIZE_MINIMIZED) {
                carry_out(session_.handle(WindowExposureChanged{{}, true, {}}));
            } else if (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED) {
                carry_out(session_.handle(WindowExposureChanged{{}, false, {}}));
            }
            fit_view();
            progress_.fit(dpi_);
            return 0;
        case WM_ERASEBKGND: {
            // The game's colour from the first frame on, before the view exists.
            if (!background_) break;
            RECT area{};
            GetClientRect(hwnd, &area);
            FillRect(reinterpret_cast<HDC>(wparam), &area, background_);
            return 1;
        }
        case WM_DPICHANGED: {
            // Before the move: the minimum it meets is the new scale's.
            if (const UINT dpi = HIWORD(wparam)) dpi_ = dpi;
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            fit_view();
            progress_.fit(dpi_);
            return 0;
        }
        // Shown or hidden by ShowWindow itself (lparam 0); minimising comes as WM_SIZE. Covering
        // the window needs nothing of ours: the runtime sees what hides its view by itself.
        case WM_SHOWWINDOW:
            if (lparam == 0)
                carry_out(session_.handle(WindowExposureChanged{wparam != FALSE, {}, {}}));
            break;
        case WM_MOVE:
        case WM_MOVING:
            // The runtime cannot see its parent window move, and needs this call to keep pop-ups
            // and other screen-placed parts beside the page.
            if (controller_) controller_->NotifyParentWindowPositionChanged();
            break;
        case WM_CLOSE:
            // Sends WM_DESTROY before it returns, so the clean-up below has finished by the next
            // line.
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY: {
            // Handlers go before `Close`, and `hwnd_` is null before the owner is told, so
            // `closed()` already answers true inside the callback and the destructor will not
            // destroy the window twice.
            unsubscribe();
            if (controller_) controller_->Close();
            controller_.reset();
            view_.reset();
            hwnd_ = nullptr;
            if (events_.closed) events_.closed(spec_.label);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Dropping the Subscription objects is what removes the handlers. Each sub-frame owns its own, so
// clearing `frames_` removes those as well.
void WebWindow::unsubscribe() {
    frames_.clear();
    subscriptions_.clear();
}

void WebWindow::fail(Failure failure) {
    if (events_.engine_failed) events_.engine_failed(std::move(failure));
}

// Finishes what `open` began, in a fixed order: background colour, settings and handlers, bounds,
// visibility, then the first navigation. Navigating sooner would let the first document load
// without the scripts and handlers. A missing controller is reported through `not_built`; failures
// after that point go to `fail`.
void WebWindow::controller_arrived(Result<ComPtr<ICoreWebView2Controller>> made) {
    if (!hwnd_) {  // closed while the view was being made: the view goes too
        if (made) (*made)->Close();
        return;
    }
    if (!made) {
        if (events_.not_built) events_.not_built(view_not_created(made.error().code));
        return;
    }
    controller_ = std::move(*made);
    ComPtr<ICoreWebView2> view;
    // The call first: it fills `view`.
    const HRESULT asked = controller_->get_CoreWebView2(view.put());
    auto got = given(asked, view.get(), FailureKind::ViewNotGiven);
    if (!got) {
        fail(got.error());
        return;
    }
    view_ = std::move(*got);
    // Before the first navigation: the view shows the game's colour until the page paints.
    if (auto controller2 = controller_.as<ICoreWebView2Controller2>();
        controller2 && background_colour_) {
        controller2->put_DefaultBackgroundColor(view_colour(*background_colour_));
    }
    if (auto configured = configure(view_.get()); !configured) {
        fail(configured.error());
        return;
    }
    watch_keys();
    watch_network();
    fit_view();
    // The window may be out of sight already; a new view is visible at the normal target.
    if (resting_) {
        rest_view(true);
    } else {
        controller_->put_IsVisible(TRUE);
    }
    const std::wstring url = to_wide(first_address_);
    if (auto went = checked(view_->Navigate(url.c_str()), FailureKind::FirstPageRefused); !went) {
        fail(went.error());
    }
}

// Fails only if the settings cannot be fetched. The ICoreWebView2_11 test tells `set_features`
// whether context menus can be filtered, and must match the one in `watch_frame_requests` that
// subscribes the filter.
Result<> WebWindow::configure(ICoreWebView2* view) {
    ComPtr<ICoreWebView2Settings> settings;
    if (auto got = checked(view->get_Settings(settings.put()), FailureKind::ViewNotPrepared);
        !got) {
        return got;
    }
    if (settings) {
        set_features(settings.get(),
                     static_cast<bool>(ComPtr<ICoreWebView2>::share(view).as<ICoreWebView2_11>()));
    }
    install_scripts(view);
    watch_frame_requests(view);
    watch_navigation(view);
    watch_downloads_and_launches(view);
    watch_messages(view);
    watch_local_origin(view);
    watch_frames(view);
    watch_recovery(view);
    return {};
}

void WebWindow::watch_keys() {
    keep(subscribe<ICoreWebView2AcceleratorKeyPressedEventHandler>(
        controller_.get(), &ICoreWebView2Controller::add_AcceleratorKeyPressed,
        &ICoreWebView2Controller::remove_AcceleratorKeyPressed,
        while_alive([](WebWindow& window, ICoreWebView2Controller*,
                       ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
            // Marking the key handled keeps it from the page, so this happens only when the
            // session had commands for it.
            if (window.window_key(args)) args->put_Handled(TRUE);
        })));
}

// The system's word on the network, where it has a network list manager; it ends with the window.
void WebWindow::watch_network() {
    network_ = NetworkWatch::start([this](bool available) { tell(NetworkChanged{available}); });
    // The state at the start is passed on as a fact of its own, so the session knows it without
    // waiting for the callback.
    if (network_) tell(NetworkChanged{network_->available()});
}

// Key releases are left to the page. A system key is one pressed with Alt held, such as Alt+Left,
// and is passed on as such. The current zoom goes along so the session can work out the next step;
// it counts as 1.0 when there is no controller.
bool WebWindow::window_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    UINT virtual_key = 0;
    args->get_KeyEventKind(&kind);
    args->get_VirtualKey(&virtual_key);
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN &&
        kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) {
        return false;
    }
    const bool system_key = kind == COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN;
    double zoom = 1.0;
    if (controller_) controller_->get_ZoomFactor(&zoom);
    const Commands commands =
        session_.handle(KeyPressed{key_press_of(virtual_key, system_key), zoom});
    if (commands.empty()) return false;  // the page's own key
    carry_out(commands);
    return true;
}

// True if a `Do::Go` stands anywhere in the list; the other commands do not undo it. An empty list
// therefore means no, which is how `permission_requested` comes to deny.
bool WebWindow::carry_out(const Commands& commands) {
    bool go_on = false;
    for (const Command& command : commands) {
        switch (command.what) {
            case Do::Go:
                go_on = true;
                break;
            case Do::Load:
                if (view_) view_->Navigate(to_wide(command.address).c_str());
                break;
            case Do::Reload:
                if (view_) view_->Reload();
                break;
            case Do::GoBack:
                if (view_) view_->GoBack();
                break;
            case Do::ShowFailurePage:
                show_failure_page(command.markup, command.identity);
                break;
            case Do::SetBackground:
                if (auto controller2 = controller_.as<ICoreWebView2Controller2>()) {
                    controller2->put_DefaultBackgroundColor(view_colour(command.colour));
                }
                break;
            case Do::HideProgressSign:
                progress_.finish();
                break;
            case Do::SetZoom:
                if (controller_) controller_->put_ZoomFactor(command.zoom);
                break;
            case Do::EndRun:
                if (events_.engine_failed && command.failure)
                    events_.engine_failed(*command.failure);
                break;
            case Do::RestView:
            case Do::WakeView:
                rest_view(command.what == Do::RestView);
                break;
            // Answered where the fact came from, or nothing to do here.
            case Do::StopAndKeep:
            case Do::ShowProgressSign:
            case Do::Deny:
            case Do::ShowDialog:
            case Do::ShowFileChooser:
            case Do::GoOnWithoutCredentials:
            case Do::CallPage:
            case Do::Reply:
                break;
        }
    }
    return go_on;
}

}  // namespace shell::win
