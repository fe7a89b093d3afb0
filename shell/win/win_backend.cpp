// The Win32 + WebView2 back end: the event loop, the runtime's environment, the windows.
#include <windows.h>
// After <windows.h>.
#include <knownfolders.h>
#include <shlobj.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "environment_options.h"
#include "loader.h"
#include "script_dialog.h"
#include "shell/backend.h"
#include "shell/engine_wind_down.h"
#include "shell/frame_requests.h"
#include "shell/profile_layout.h"
#include "system_host.h"
#include "web_window.h"
#include "wide.h"

namespace shell::win {

namespace {

// The same build option as on Linux: development builds only.
#ifdef SHELL_DEVELOPER_TOOLS
constexpr bool DEV_TOOLS = true;
#else
constexpr bool DEV_TOOLS = false;
#endif

constexpr UINT READY_MESSAGE = WM_APP + 1;

// The runtime's answer when it cannot give its environment: missing, or there and failing.
Failure environment_failure(const Failure& answer) {
    const bool missing =
        answer.code == static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    Failure failure{missing ? FailureKind::EngineRuntimeMissing : FailureKind::EngineRuntimeFailed};
    failure.code = answer.code;
    return failure;
}

// The system's scaling is ours to do: per-monitor, as the manifest says nothing of it.
void become_dpi_aware() {
    if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    }
}

// Runs the thread's messages for at most `most`, or until one arrives and is handled. The loop's
// own end came before: a late quit message changes nothing.
void run_messages_for(std::chrono::milliseconds most) {
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(most.count()), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::optional<std::wstring> local_app_data() {
    CoString path;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, path.put()))) {
        return std::nullopt;
    }
    return std::wstring(path.view());
}

class ComApartment {
  public:
    ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (ok_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ok_;
};

class WinBackend final : public Backend {
  public:
    explicit WinBackend(const BackendSetup& setup)
        : context_(setup.context),
          page_calls_(setup.page_calls),
          events_(setup.events),
          host_([this](int code) { quit(code); }),
          assets_(context_.assets, context_.config.csp.value_or(std::string())) {}

    ~WinBackend() override {
        windows_.clear();
        browser_exit_.reset();
        environment_.reset();
    }

    Result<> init();

    ServiceHost& host() override { return host_; }
    Result<> open_window(const WindowSpec& window_spec,
                         const std::vector<std::string>& all_frame_scripts) override;
    int run(std::function<void()> ready) override;
    void quit(int code) override;

  private:
    Result<> create_environment();
    void close_windows_and_wind_down();
    void follow_browser_process();

    const ClientContext& context_;
    PageCallSink& page_calls_;
    BackendEvents& events_;
    ComApartment apartment_;
    SystemHost host_;
    LocalAssetServer assets_;
    Loader loader_;
    ComPtr<ICoreWebView2Environment> environment_;
    std::shared_ptr<bool> browser_ended_ = std::make_shared<bool>(false);
    Subscription browser_exit_;
    std::vector<std::unique_ptr<WebWindow>> windows_;
    LoopExit loop_exit_;
};

Result<> WinBackend::init() {
    become_dpi_aware();
    if (!apartment_.ok()) {
        return Failure{FailureKind::ComUnavailable};
    }
    if (auto registered = register_window_class(); !registered) return registered;
    if (auto loaded = loader_.load(); !loaded) return loaded;
    return create_environment();
}

// The environment comes through a handler that the runtime calls from this thread's message
// loop; nothing else is in the loop yet.
Result<> WinBackend::create_environment() {
    auto base = local_app_data();
    if (!base) {
        Failure unknown{FailureKind::DataFolderUnknown};
        unknown.where = "LocalAppData";
        return unknown;
    }
    // The runtime keeps cache and cookies inside its one user-data folder.
    const auto profile = profile_layout(BasicUserFolders<std::wstring>{*base, {}, L'\\'},
                                        to_wide(context_.config.identifier));
    // The runtime would take extra arguments from this variable, and one of them opens the
    // inspector to any program on the machine.
    if (!view_features(DEV_TOOLS).engine_arguments_from_environment)
        SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", nullptr);

    auto options = make_com_object<EnvironmentOptions>(OSTRELIA_WEBVIEW2_TARGET_VERSION);
    options->add_scheme(make_com_object<CustomScheme>(to_wide(LOCAL_SCHEME), true, true,
                                                      std::vector<std::wstring>{}));

    // The runtime keeps the handler and may call it after this returns (the loop ended first):
    // what it fills is shared with it, never this frame's locals.
    struct Arrival {
        std::optional<Result<ComPtr<ICoreWebView2Environment>>> made;
    };
    auto arrival = std::make_shared<Arrival>();
    auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [arrival](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            arrival->made = given(result, environment);
            return S_OK;
        });
    if (auto started = checked(loader_.create_environment()(nullptr, profile.data_folder.c_str(),
                                                            options.get(), handler.get()));
        !started) {
        return environment_failure(started.error());
    }
    MSG message{};
    while (!arrival->made && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (!arrival->made) return Failure{FailureKind::EventLoopEndedEarly};
    if (!*arrival->made) return environment_failure(arrival->made->error());
    environment_ = std::move(**arrival->made);
    follow_browser_process();
    return {};
}

Result<> WinBackend::open_window(const WindowSpec& window_spec,
                                 const std::vector<std::string>& all_frame_scripts) {
    WindowEvents events;
    events.closed = [this](const std::string& label) { events_.window_closed(label); };
    events.engine_failed = [this](Failure failure) { events_.engine_failed(std::move(failure)); };
    events.not_built = [this](Failure failure) { events_.window_not_built(std::move(failure)); };
    const WindowServices services{
        environment_.get(),           assets_,  page_calls_, context_.default_window_icon,
        context_.default_window_look, DEV_TOOLS};
    auto window =
        std::make_unique<WebWindow>(window_spec, all_frame_scripts, services, std::move(events));
    if (auto opened = window->open(); !opened) return opened;
    windows_.push_back(std::move(window));
    return {};
}

void WinBackend::quit(int code) {
    if (loop_exit_.quit(code)) PostQuitMessage(0);
}

int WinBackend::run(std::function<void()> ready) {
    if (loop_exit_.start()) PostQuitMessage(0);
    PostThreadMessageW(GetCurrentThreadId(), READY_MESSAGE, 0, 0);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == nullptr && message.message == READY_MESSAGE) {
            ready();
            continue;
        }
        if (script_dialog_message(&message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    const int code = loop_exit_.finish();
    close_windows_and_wind_down();
    return code;
}

// Once its views are closed the runtime ends the browser process, which writes what the pages
// stored (cookies, local storage) as it ends: the run ends after that.
void WinBackend::close_windows_and_wind_down() {
    windows_.clear();  // no window outlives the loop
    if (!browser_exit_) return;
    wind_down_engine([ended = browser_ended_](std::chrono::milliseconds left) {
        if (!*ended) run_messages_for(left);
        return *ended;
    });
}

// The runtime tells of every end of the environment's browser process, a failure's too: from the
// start, so that an end before the run's is known then. The handler is the runtime's to call
// later, so what it sets is shared with it.
void WinBackend::follow_browser_process() {
    auto environment = environment_.as<ICoreWebView2Environment5>();
    if (!environment) return;
    browser_exit_ = subscribe<ICoreWebView2BrowserProcessExitedEventHandler>(
        environment.get(), &ICoreWebView2Environment5::add_BrowserProcessExited,
        &ICoreWebView2Environment5::remove_BrowserProcessExited,
        [ended = browser_ended_](ICoreWebView2Environment*,
                                 ICoreWebView2BrowserProcessExitedEventArgs*) {
            *ended = true;
            return S_OK;
        });
}

}  // namespace

}  // namespace shell::win

namespace shell {

Result<std::unique_ptr<Backend>> make_platform_backend(const BackendSetup& setup) {
    return start_backend<win::WinBackend>(setup);
}

}  // namespace shell
