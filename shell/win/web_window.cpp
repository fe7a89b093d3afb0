#include "web_window.h"

#include <shlwapi.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "shell/assets.h"
#include "shell/geometry.h"
#include "shell/local_requester.h"
#include "shell/navigation.h"
#include "shell/page_api.h"
#include "wide.h"
#include "window_icon.h"

namespace shell::win {

namespace {

constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW;
constexpr DWORD WINDOW_EX_STYLE = 0;
constexpr WORD APPLICATION_ICON = 32512;  // the icon group the executable carries
// A message far larger than the router accepts is not converted at all.
constexpr std::size_t MAX_WIRE_UNITS = 8 * 1024 * 1024;

std::string hresult_text(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

// The main-frame-only scripts: WebView2 runs document-created scripts in every frame, and a
// frame's top is never itself (the property cannot be redefined by the page before this runs).
std::string main_frame_only(const std::string& source) {
    return "if (window.top === window) {\n" + source + "\n}\n";
}

std::string origin_of(std::string_view url) {
    auto parsed = weburl::parse(url);
    return parsed ? parsed->origin() : std::string("null");
}

FrameExtents frame_for_dpi(UINT dpi) {
    RECT rect{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&rect, WINDOW_STYLE, FALSE, WINDOW_EX_STYLE, dpi);
    return {-rect.left, rect.right, -rect.top, rect.bottom};
}

HMONITOR primary_monitor() {
    return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
}

// The start of a message too large to convert: the ASCII the bookkeeping script puts first.
std::string ascii_start(std::wstring_view wire) {
    constexpr std::size_t ENOUGH = 32;
    std::string start;
    for (wchar_t unit : wire.substr(0, ENOUGH)) {
        if (unit > 0x7F) break;
        start += static_cast<char>(unit);
    }
    return start;
}

}  // namespace

struct WebWindow::Frame {
    ComPtr<ICoreWebView2Frame2> frame;
    std::uint64_t document = 0;
};

Result<> register_window_class() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = WINDOW_CLASS;
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return Failure{"the window class cannot be registered (error " +
                       std::to_string(GetLastError()) + ")"};
    }
    return {};
}

WebWindow::WebWindow(const WindowSpec& window_spec, std::vector<std::string> all_frame_scripts,
                     const WindowServices& services, WindowEvents events)
    : spec_(window_spec),
      all_frame_scripts_(std::move(all_frame_scripts)),
      services_(services),
      events_(std::move(events)),
      self_(std::make_shared<WebWindow*>(this)) {
    recovery_ = std::make_unique<PageRecovery>(
        services_.look, spec_.url.serialize(),
        PageRecovery::Hooks{[this](const std::string& markup) { show_failure_page(markup); },
                            [this](Failure failure) {
                                if (events_.engine_failed)
                                    events_.engine_failed(std::move(failure));
                            }});
    if (services_.look.background) {
        background_ = CreateSolidBrush(window_colour(*services_.look.background));
    }
}

WebWindow::~WebWindow() {
    *self_ = nullptr;
    if (controller_) controller_->Close();
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW));
        DestroyWindow(hwnd_);
    }
    if (own_icons_) {
        if (big_icon_) DestroyIcon(big_icon_);
        if (small_icon_) DestroyIcon(small_icon_);
    }
    if (background_) DeleteObject(background_);
}

Result<> WebWindow::open() {
    const std::wstring title = to_wide(spec_.title);
    hwnd_ = CreateWindowExW(WINDOW_EX_STYLE, WINDOW_CLASS, title.c_str(), WINDOW_STYLE,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_) {
        return Failure{"the window cannot be created (error " + std::to_string(GetLastError()) +
                       ")"};
    }
    if (const UINT dpi = GetDpiForWindow(hwnd_)) dpi_ = dpi;
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WebWindow::window_proc));
    set_icons();
    place();
    progress_.start(hwnd_, services_.look, dpi_);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);

    std::weak_ptr<WebWindow*> alive = self_;
    auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [alive](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
            auto self = alive.lock();
            if (!self || !*self) return S_OK;
            return (*self)->on_controller(result, controller);
        });
    const HRESULT result =
        services_.environment->CreateCoreWebView2Controller(hwnd_, handler.get());
    if (FAILED(result)) {
        return Failure{"the web view cannot be created (" + hresult_text(result) + ")"};
    }
    return {};
}

void WebWindow::place() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(primary_monitor(), &monitor)) return;
    const double scale = dpi_ / double(USER_DEFAULT_SCREEN_DPI);
    const RECT& work = monitor.rcWork;

    const FrameExtents frame = frame_for_dpi(dpi_);
    const Placement placement = place_window(
        spec_, scale, {work.left, work.top, work.right - work.left, work.bottom - work.top}, frame);

    const int width = placement.content.width + frame.left + frame.right;
    const int height = placement.content.height + frame.top + frame.bottom;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    int x = 0;
    int y = 0;
    if (placement.position) {
        x = placement.position->x;
        y = placement.position->y;
    } else {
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

void WebWindow::fit_view() {
    if (!controller_ || !hwnd_) return;
    RECT bounds{};
    GetClientRect(hwnd_, &bounds);
    controller_->put_Bounds(bounds);
}

LRESULT CALLBACK WebWindow::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<WebWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->handle(hwnd, message, wparam, lparam);
}

LRESULT WebWindow::handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_GETMINMAXINFO: {
            if (!spec_.min_inner_size) break;
            const double scale = dpi_ / double(USER_DEFAULT_SCREEN_DPI);
            const FrameExtents frame = frame_for_dpi(dpi_);
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            info->ptMinTrackSize.x =
                to_physical(spec_.min_inner_size->width, scale) + frame.left + frame.right;
            info->ptMinTrackSize.y =
                to_physical(spec_.min_inner_size->height, scale) + frame.top + frame.bottom;
            return 0;
        }
        case WM_SIZE:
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
        case WM_MOVE:
        case WM_MOVING:
            if (controller_) controller_->NotifyParentWindowPositionChanged();
            break;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY: {
            if (controller_) controller_->Close();
            controller_.reset();
            view_.reset();
            frames_.clear();
            hwnd_ = nullptr;
            if (events_.closed) events_.closed(spec_.label);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void WebWindow::fail(FailureKind kind, HRESULT result) {
    if (!events_.engine_failed) return;
    Failure failure{kind};
    failure.code = static_cast<std::uint32_t>(result);
    events_.engine_failed(std::move(failure));
}

HRESULT WebWindow::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
    if (!hwnd_) return S_OK;  // closed while the view was being made
    if (FAILED(result) || !controller) {
        fail(FailureKind::ViewNotCreated, FAILED(result) ? result : E_FAIL);
        return S_OK;
    }
    controller_ = ComPtr<ICoreWebView2Controller>::share(controller);
    ComPtr<ICoreWebView2> view;
    if (FAILED(result = controller_->get_CoreWebView2(view.put())) || !view) {
        fail(FailureKind::ViewNotGiven, FAILED(result) ? result : E_FAIL);
        return S_OK;
    }
    view_ = view;
    // Before the first navigation: the view shows the game's colour until the page paints.
    if (auto controller2 = controller_.as<ICoreWebView2Controller2>();
        controller2 && services_.look.background) {
        controller2->put_DefaultBackgroundColor(view_colour(*services_.look.background));
    }
    if (FAILED(result = configure(view.get()))) {
        fail(FailureKind::ViewNotPrepared, result);
        return S_OK;
    }
    watch_keys();
    fit_view();
    controller_->put_IsVisible(TRUE);
    const std::wstring url = to_wide(spec_.url.serialize());
    if (FAILED(result = view_->Navigate(url.c_str()))) {
        fail(FailureKind::FirstPageRefused, result);
    }
    return S_OK;
}

HRESULT WebWindow::configure(ICoreWebView2* view) {
    ComPtr<ICoreWebView2Settings> settings;
    HRESULT result = view->get_Settings(settings.put());
    if (FAILED(result)) return result;
    if (settings) settings->put_AreDevToolsEnabled(services_.dev_tools ? TRUE : FALSE);
    install_scripts(view);
    watch_navigation(view);
    watch_messages(view);
    watch_local_origin(view);
    watch_frames(view);
    watch_recovery(view);
    return S_OK;
}

void WebWindow::install_scripts(ICoreWebView2* view) {
    // The transport first: the page-API scripts capture it as they start.
    std::vector<std::string> scripts{page_call_bookkeeping_script()};
    scripts.insert(scripts.end(), all_frame_scripts_.begin(), all_frame_scripts_.end());
    for (const auto& source : spec_.main_frame_scripts) scripts.push_back(main_frame_only(source));
    for (const auto& source : scripts) {
        const std::wstring wide = to_wide(source);
        view->AddScriptToExecuteOnDocumentCreated(wide.c_str(), nullptr);
    }
}

void WebWindow::watch_navigation(ICoreWebView2* view) {
    std::weak_ptr<WebWindow*> alive = self_;
    EventRegistrationToken token{};
    view->add_NavigationStarting(
        make_handler<ICoreWebView2NavigationStartingEventHandler>(
            [alive](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                auto self = alive.lock();
                const bool go_on = self && *self && (*self)->main_frame_navigation(args);
                args->put_Cancel(go_on ? FALSE : TRUE);
                return S_OK;
            })
            .get(),
        &token);
    view->add_NewWindowRequested(
        make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
            [alive](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
                args->put_Handled(TRUE);  // never a second window
                auto self = alive.lock();
                if (self && *self) (*self)->new_window_requested(args);
                return S_OK;
            })
            .get(),
        &token);
    view->add_ContentLoading(
        make_handler<ICoreWebView2ContentLoadingEventHandler>(
            [alive](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs* args) -> HRESULT {
                auto self = alive.lock();
                if (!self || !*self) return S_OK;
                LPWSTR source = nullptr;
                sender->get_Source(&source);
                (*self)->committed_url_ = take_co_string(source);
                (*self)->loading_url_.clear();
                ++(*self)->main_document_;
                (*self)->main_frame_committed(args);
                return S_OK;
            })
            .get(),
        &token);
    view->add_ProcessFailed(
        make_handler<ICoreWebView2ProcessFailedEventHandler>(
            [alive](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
                auto self = alive.lock();
                if (self && *self) (*self)->process_failed(args);
                return S_OK;
            })
            .get(),
        &token);
}

void WebWindow::process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    args->get_ProcessFailedKind(&kind);
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        fail(FailureKind::BrowserProcessExited);
        return;
    }
    // The page's own process; those of frames, the GPU and helpers the runtime starts again.
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return;
    COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
    if (auto detailed = ComPtr<ICoreWebView2ProcessFailedEventArgs>::share(args)
                            .as<ICoreWebView2ProcessFailedEventArgs2>()) {
        detailed->get_Reason(&reason);
    }
    recovery_->render_process_exited(reason);
}

NavigationAnswer WebWindow::answer(NavigationRequest& request) {
    if (!hwnd_) return NavigationAnswer::Stop;
    request.main_origin = committed_url_.empty() ? std::string() : origin_of(committed_url_);
    return answer_navigation(request, spec_.on_navigation);
}

namespace {

// The record of a navigation as the runtime reports it, for a frame of the given kind.
NavigationRequest navigation_request_of(ICoreWebView2NavigationStartingEventArgs* args,
                                        NavigationFrame frame) {
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    BOOL redirected = FALSE;
    args->get_IsRedirected(&redirected);
    NavigationRequest request;
    request.target = take_co_string(uri);
    request.frame = frame;
    if (redirected) {
        request.kind = NavigationKind::Redirect;
    } else if (shown_without_request(request.target)) {
        request.kind = NavigationKind::WithoutRequest;
    } else {
        request.kind = frame == NavigationFrame::Main ? NavigationKind::MainFrameRequest
                                                      : NavigationKind::SubFrame;
    }
    return request;
}

}  // namespace

// The runtime reports the main frame's navigations (new requests and their redirects) here, before
// any request leaves; sub-frames have an event of their own.
bool WebWindow::main_frame_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
    NavigationRequest request = navigation_request_of(args, NavigationFrame::Main);
    UINT64 id = 0;
    args->get_NavigationId(&id);
    if (hwnd_ && recovery_->own_navigation(request.target, id)) {
        loading_url_ = request.target;
        return true;
    }
    const bool go_on = answer(request) == NavigationAnswer::Load;
    if (go_on) {
        loading_url_ = request.target;
        recovery_->navigation_started(id, request.target);
    }
    return go_on;
}

// Frames load as their page asks, but a remote document may not frame the local origin (the
// scheme is the client's, like a display-isolated scheme on Linux).
bool WebWindow::sub_frame_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
    NavigationRequest request = navigation_request_of(args, NavigationFrame::Sub);
    if (is_local_origin_url(request.target) && !is_local_origin_url(committed_url_)) return false;
    return answer(request) == NavigationAnswer::Load;
}

// The runtime names the document that asked for the window.
void WebWindow::new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* args) {
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    NavigationRequest request;
    request.kind = NavigationKind::OpenWindow;
    request.target = take_co_string(uri);
    auto detailed = ComPtr<ICoreWebView2NewWindowRequestedEventArgs>::share(args)
                        .as<ICoreWebView2NewWindowRequestedEventArgs3>();
    ComPtr<ICoreWebView2FrameInfo> source_frame;
    if (detailed && SUCCEEDED(detailed->get_OriginalSourceFrameInfo(source_frame.put())) &&
        source_frame) {
        LPWSTR source = nullptr;
        source_frame->get_Source(&source);
        request.requester_origin = origin_of(take_co_string(source));
    }
    if (answer(request) == NavigationAnswer::ShowInWindow && view_) {
        view_->Navigate(to_wide(request.target).c_str());
    }
}

void WebWindow::watch_messages(ICoreWebView2* view) {
    std::weak_ptr<WebWindow*> alive = self_;
    EventRegistrationToken token{};
    view->add_WebMessageReceived(
        make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
            [alive](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
                auto self = alive.lock();
                if (!self || !*self) return S_OK;
                LPWSTR source = nullptr;
                args->get_Source(&source);
                const std::string document = take_co_string(source);
                LPWSTR json = nullptr;
                args->get_WebMessageAsJson(&json);
                (*self)->page_message(0, document, json);
                return S_OK;
            })
            .get(),
        &token);
}

void WebWindow::page_message(std::uint64_t frame, const std::string& source, LPWSTR json) {
    struct Free {
        void operator()(wchar_t* text) const { CoTaskMemFree(text); }
    };
    std::unique_ptr<wchar_t, Free> owned(json);
    if (!json) return;
    const std::uint64_t document =
        frame == 0 ? main_document_ : (frames_.count(frame) ? frames_[frame]->document : 0);
    const std::wstring_view wire(json, wcsnlen(json, MAX_WIRE_UNITS + 1));
    const BookkeptMessage message = wire.size() > MAX_WIRE_UNITS
                                        ? oversized_bookkept_message(ascii_start(wire))
                                        : read_bookkept_message(to_utf8(wire));
    if (message.refusal) {
        reply(frame, document, message.id, *message.refusal);
        return;
    }
    if (!message.text) return;
    const nlohmann::json id = message.id;
    // The failure page stands in for the failed address but speaks for none.
    PageCallRequest request{
        page_caller(spec_.label, spec_.label, {source, recovery_->showing_failure()}, LOCAL_SCHEME),
        *message.text};
    std::weak_ptr<WebWindow*> alive = self_;
    services_.page_calls.handle_page_call(std::move(request),
                                          [alive, frame, document, id](std::string reply_text) {
                                              auto self = alive.lock();
                                              if (self && *self)
                                                  (*self)->reply(frame, document, id, reply_text);
                                          });
}

// The reply goes to the calling document only: not when it has been replaced since the call.
void WebWindow::reply(std::uint64_t frame, std::uint64_t document, const nlohmann::json& id,
                      const std::string& text) {
    const std::wstring wide = to_wide(bookkept_reply(id, text));
    if (frame == 0) {
        if (view_ && document == main_document_) view_->PostWebMessageAsJson(wide.c_str());
        return;
    }
    auto found = frames_.find(frame);
    if (found == frames_.end() || found->second->document != document) return;
    found->second->frame->PostWebMessageAsJson(wide.c_str());
}

void WebWindow::watch_local_origin(ICoreWebView2* view) {
    const std::wstring filter = to_wide(std::string(LOCAL_SCHEME) + "://*");
    view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    std::weak_ptr<WebWindow*> alive = self_;
    EventRegistrationToken token{};
    view->add_WebResourceRequested(
        make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
            [alive](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
                auto self = alive.lock();
                if (self && *self) (*self)->serve_local(args);
                return S_OK;
            })
            .get(),
        &token);
    view->add_FrameNavigationStarting(
        make_handler<ICoreWebView2NavigationStartingEventHandler>(
            [alive](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                auto self = alive.lock();
                const bool go_on = self && *self && (*self)->sub_frame_navigation(args);
                if (!go_on) args->put_Cancel(TRUE);
                return S_OK;
            })
            .get(),
        &token);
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
            LPWSTR value = nullptr;
            if (FAILED(headers->GetHeader(name, &value))) return std::nullopt;
            return take_co_string(value);
        };
        requester.origin = header(L"Origin");
        requester.referrer = header(L"Referer");
    }
    requester.view_document = loading_url_.empty() ? committed_url_ : loading_url_;
    return requester;
}

void WebWindow::serve_local(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return;
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    LPWSTR method = nullptr;
    request->get_Method(&method);
    const std::string verb = method ? take_co_string(method) : std::string("GET");
    const std::string address = take_co_string(uri);
    const HttpResponse response = services_.assets.answer({verb, address, requester_of(request)});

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

void WebWindow::watch_frames(ICoreWebView2* view) {
    auto view4 = ComPtr<ICoreWebView2>::share(view).as<ICoreWebView2_4>();
    if (!view4) return;  // an older runtime: sub-frames get no channel
    std::weak_ptr<WebWindow*> alive = self_;
    EventRegistrationToken token{};
    // No page writes or replaces a file: every download is refused, as on Linux.
    view4->add_DownloadStarting(
        make_handler<ICoreWebView2DownloadStartingEventHandler>(
            [](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) -> HRESULT {
                args->put_Cancel(TRUE);
                args->put_Handled(TRUE);
                return S_OK;
            })
            .get(),
        &token);
    view4->add_FrameCreated(
        make_handler<ICoreWebView2FrameCreatedEventHandler>(
            [alive](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) -> HRESULT {
                auto self = alive.lock();
                if (!self || !*self) return S_OK;
                WebWindow& window = **self;
                ComPtr<ICoreWebView2Frame> created;
                if (FAILED(args->get_Frame(created.put())) || !created) return S_OK;
                auto frame2 = created.as<ICoreWebView2Frame2>();
                if (!frame2) return S_OK;
                const std::uint64_t id = window.next_frame_++;
                auto entry = std::make_unique<Frame>();
                entry->frame = frame2;
                window.frames_[id] = std::move(entry);
                EventRegistrationToken frame_token{};
                frame2->add_WebMessageReceived(
                    make_handler<ICoreWebView2FrameWebMessageReceivedEventHandler>(
                        [alive, id](ICoreWebView2Frame*,
                                    ICoreWebView2WebMessageReceivedEventArgs* message) -> HRESULT {
                            auto self = alive.lock();
                            if (!self || !*self) return S_OK;
                            LPWSTR source = nullptr;
                            message->get_Source(&source);
                            const std::string document = take_co_string(source);
                            LPWSTR json = nullptr;
                            message->get_WebMessageAsJson(&json);
                            (*self)->page_message(id, document, json);
                            return S_OK;
                        })
                        .get(),
                    &frame_token);
                frame2->add_ContentLoading(
                    make_handler<ICoreWebView2FrameContentLoadingEventHandler>(
                        [alive, id](ICoreWebView2Frame*,
                                    ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
                            auto self = alive.lock();
                            if (!self || !*self) return S_OK;
                            auto found = (*self)->frames_.find(id);
                            if (found != (*self)->frames_.end()) ++found->second->document;
                            return S_OK;
                        })
                        .get(),
                    &frame_token);
                created->add_Destroyed(make_handler<ICoreWebView2FrameDestroyedEventHandler>(
                                           [alive, id](ICoreWebView2Frame*, IUnknown*) -> HRESULT {
                                               auto self = alive.lock();
                                               if (self && *self) (*self)->frames_.erase(id);
                                               return S_OK;
                                           })
                                           .get(),
                                       &frame_token);
                return S_OK;
            })
            .get(),
        &token);
}

void WebWindow::watch_recovery(ICoreWebView2* view) {
    std::weak_ptr<WebWindow*> alive = self_;
    EventRegistrationToken token{};
    view->add_NavigationCompleted(
        make_handler<ICoreWebView2NavigationCompletedEventHandler>(
            [alive](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
                auto self = alive.lock();
                if (!self || !*self) return S_OK;
                UINT64 id = 0;
                BOOL success = FALSE;
                COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
                args->get_NavigationId(&id);
                args->get_IsSuccess(&success);
                args->get_WebErrorStatus(&status);
                (*self)->progress_.finish();
                (*self)->recovery_->navigation_completed(id, success, status);
                return S_OK;
            })
            .get(),
        &token);
    // The main frame's response, for a server error that shows nothing (an older runtime
    // without this event shows the engine's own error page there).
    auto view2 = ComPtr<ICoreWebView2>::share(view).as<ICoreWebView2_2>();
    if (!view2) return;
    view2->add_WebResourceResponseReceived(
        make_handler<ICoreWebView2WebResourceResponseReceivedEventHandler>(
            [alive](ICoreWebView2*,
                    ICoreWebView2WebResourceResponseReceivedEventArgs* args) -> HRESULT {
                auto self = alive.lock();
                if (self && *self) (*self)->response_received(args);
                return S_OK;
            })
            .get(),
        &token);
}

void WebWindow::response_received(ICoreWebView2WebResourceResponseReceivedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    ComPtr<ICoreWebView2WebResourceResponseView> response;
    if (FAILED(args->get_Request(request.put())) || !request ||
        FAILED(args->get_Response(response.put())) || !response) {
        return;
    }
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    int status = 0;
    response->get_StatusCode(&status);
    std::optional<std::string> length;
    ComPtr<ICoreWebView2HttpResponseHeaders> headers;
    BOOL present = FALSE;
    if (SUCCEEDED(response->get_Headers(headers.put())) && headers &&
        SUCCEEDED(headers->Contains(L"Content-Length", &present)) && present) {
        LPWSTR value = nullptr;
        if (SUCCEEDED(headers->GetHeader(L"Content-Length", &value))) {
            length = take_co_string(value);
        }
    }
    recovery_->response_received(take_co_string(uri), status, declared_length(length));
}

void WebWindow::main_frame_committed(ICoreWebView2ContentLoadingEventArgs* args) {
    UINT64 id = 0;
    BOOL error_page = FALSE;
    args->get_NavigationId(&id);
    args->get_IsErrorPage(&error_page);
    progress_.finish();
    const auto committed = recovery_->committed(id, error_page);
    // The game's colour covers the wait for the first page only; a page that sets no background
    // of its own is then shown on white, as in any browser.
    if (committed != Committed::FirstPage || !services_.look.background) return;
    if (auto controller2 = controller_.as<ICoreWebView2Controller2>()) {
        controller2->put_DefaultBackgroundColor(WHITE);
    }
}

// In place of the page, without its address: the document NavigateToString makes runs no
// script of its own and is of no origin a page call could use.
void WebWindow::show_failure_page(const std::string& markup) {
    progress_.finish();
    if (!view_) return;
    const std::wstring wide = to_wide(markup);
    view_->NavigateToString(wide.c_str());
}

void WebWindow::watch_keys() {
    std::weak_ptr<WebWindow*> alive = self_;
    EventRegistrationToken token{};
    controller_->add_AcceleratorKeyPressed(
        make_handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
            [alive](ICoreWebView2Controller*,
                    ICoreWebView2AcceleratorKeyPressedEventArgs* args) -> HRESULT {
                auto self = alive.lock();
                if (self && *self && (*self)->window_key(args)) args->put_Handled(TRUE);
                return S_OK;
            })
            .get(),
        &token);
}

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
    const WindowCommand command = window_command_for(key_press_of(virtual_key, system_key));
    if (command == WindowCommand::None) return false;
    carry_out(command);
    return true;
}

void WebWindow::carry_out(WindowCommand command) {
    if (!view_ || !controller_) return;
    if (command == WindowCommand::Reload) {
        if (auto address = recovery_->reload_address()) {
            view_->Navigate(to_wide(*address).c_str());
        } else {
            view_->Reload();
        }
        return;
    }
    double zoom = 1.0;
    controller_->get_ZoomFactor(&zoom);
    controller_->put_ZoomFactor(zoom_after(command, zoom));
}

}  // namespace shell::win
