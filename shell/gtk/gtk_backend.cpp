// The GTK 3 + WebKitGTK back end: the event loop, the web engine's profile, the windows.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine_processes.h"
#include "gobject_ptr.h"
#include "launch_environment.h"
#include "loaded_libraries.h"
#include "local_origin.h"
#include "navigation_gate.h"
#include "shell/backend.h"
#include "shell/compositing.h"
#include "shell/engine_wind_down.h"
#include "shell/profile_layout.h"
#include "system_host.h"
#include "web_window.h"
#include "webext_protocol.h"

namespace shell::gtk {

namespace {

constexpr char EXTENSION_FILE[] = "ostrelia-webext.so";
// Where an installed copy keeps the extension, relative to the executable's folder (bin to the
// package's private library folder); the build defines it from its install layout.
constexpr char INSTALLED_EXTENSION_FOLDER[] = SHELL_GTK_INSTALLED_WEBEXT_DIR;

std::optional<std::string> executable_folder() {
    GCharPtr path(g_file_read_link("/proc/self/exe", nullptr));
    if (!path) return std::nullopt;
    GCharPtr folder(g_path_get_dirname(path.get()));
    return std::string(folder.get());
}

// The stand-in of a navigation the gate stopped: nothing, answered here.
void answer_refused(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* empty = g_memory_input_stream_new();
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
    webkit_uri_scheme_response_set_status(response, 204, "No Content");
    webkit_uri_scheme_response_set_content_type(response, "text/plain");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(empty);
}

// The web engine reports a failure it cannot recover from (an auxiliary process that does not
// start) as a fatal GLib error, which would abort once this returns.
void on_fatal_log(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer events) {
    std::string description = domain ? std::string(domain) + ": " : std::string();
    description += message ? message : "";
    static_cast<BackendEvents*>(events)->engine_failed_fatally(
        Failure{FailureKind::EngineFatalError, std::move(description)});
}

std::string join(const std::string& a, const std::string& b) {
    GCharPtr joined(g_build_filename(a.c_str(), b.c_str(), nullptr));
    return joined.get();
}

// The folder that holds the web-process extension: the executable's own in a build folder, else
// the installed layout's folder relative to it. WebKit loads every module of that folder.
std::optional<std::string> extension_folder() {
    auto folder = executable_folder();
    if (!folder) return std::nullopt;
    GCharPtr installed(g_canonicalize_filename(INSTALLED_EXTENSION_FOLDER, folder->c_str()));
    for (std::string candidate : {*folder, std::string(installed.get())}) {
        if (g_file_test(join(candidate, EXTENSION_FILE).c_str(), G_FILE_TEST_IS_REGULAR)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// A download the window's session does not allow is cancelled before it has a destination (a
// page could otherwise choose the name, and replace a file of that name, without a click).
gboolean refuse_destination(WebKitDownload* download, gchar*, gpointer) {
    webkit_download_cancel(download);
    return TRUE;  // no destination is set
}

void refuse(WebKitDownload* download) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(refuse_destination), nullptr);
    webkit_download_cancel(download);
}

bool lets_go(const Commands& commands) {
    for (const Command& command : commands) {
        if (command.what == Do::Go) return true;
    }
    return false;
}

class GtkBackend final : public Backend {
  public:
    explicit GtkBackend(const BackendSetup& setup)
        : context_(setup.context),
          page_calls_(setup.page_calls),
          events_(setup.events),
          host_([this](int code) { quit(code); }, launch_environment_),
          assets_(context_.assets, context_.config.csp.value_or(std::string())) {}

    ~GtkBackend() override {
        windows_.clear();
        if (idle_source_) g_source_remove(idle_source_);
        if (closed_source_) g_source_remove(closed_source_);
        for (const auto& [domain, handler] : log_handlers_) g_log_remove_handler(domain, handler);
    }

    Result<> init();

    ServiceHost& host() override { return host_; }
    Result<> open_window(const WindowSpec& window_spec,
                         const std::vector<std::string>& all_frame_scripts) override;
    int run(std::function<void()> ready) override;
    void quit(int code) override;

  private:
    static void on_initialize_extensions(WebKitWebContext* web_context, gpointer self);
    static void on_download(WebKitWebContext*, WebKitDownload* download, gpointer self);
    void create_profile();
    void choose_compositing();
    void window_closed();
    void wind_down();
    bool decide(const protocol::GateQuestion& question);

    const ClientContext& context_;
    PageCallSink& page_calls_;
    BackendEvents& events_;
    LaunchEnvironment launch_environment_;
    SystemHost host_;
    LocalAssetServer assets_;
    std::unique_ptr<NavigationGate> gate_;
    std::string extension_folder_;
    GObjectPtr<WebKitWebsiteDataManager> data_manager_;
    GObjectPtr<WebKitWebContext> web_context_;
    GObjectPtr<WebKitSettings> settings_;
    std::vector<std::unique_ptr<WebWindow>> windows_;
    std::function<void()> ready_;
    guint idle_source_ = 0;
    guint closed_source_ = 0;
    LoopExit loop_exit_;
    std::vector<std::pair<const char*, guint>> log_handlers_;
};

// The order is the start-up's critical path: the web page's request leaves only once the web
// process is up, and that waits for the network process.
Result<> GtkBackend::init() {
    for (const char* domain :
         {static_cast<const char*>(nullptr), "WebKit", "GLib", "GLib-GIO", "GLib-GObject"}) {
        const guint handler = g_log_set_handler(
            domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL), on_fatal_log,
            &events_);
        log_handlers_.emplace_back(domain, handler);
    }
    auto folder = extension_folder();
    if (!folder) {
        Failure missing{FailureKind::EngineModuleMissing, EXTENSION_FILE};
        missing.where = INSTALLED_EXTENSION_FOLDER;
        return missing;
    }
    extension_folder_ = std::move(*folder);
    // Changes the environment: before any thread of GTK or WebKit.
    launch_environment_.preload_voice_library();
    // Starts the network process, which then loads its libraries and certificates while GTK
    // opens the display, instead of after the web context.
    create_profile();
    // The windows' class and Wayland application id are the identifier, which names the desktop
    // entry too, so that docks tie the window to its launcher (GTK's start-up would capitalise the
    // class).
    g_set_prgname(context_.config.identifier.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        return Failure{FailureKind::NoDisplay, "GTK: no usable display (DISPLAY)"};
    }
    gdk_set_program_class(context_.config.identifier.c_str());
    auto gate = NavigationGate::open(
        [this](const protocol::GateQuestion& question) { return decide(question); });
    if (!gate) return gate.error();
    gate_ = std::move(*gate);

    web_context_.reset(webkit_web_context_new_with_website_data_manager(data_manager_.get()));
    g_signal_connect(web_context_.get(), "initialize-web-extensions",
                     G_CALLBACK(on_initialize_extensions), this);
    g_signal_connect(web_context_.get(), "download-started", G_CALLBACK(on_download), this);
    register_local_origin(web_context_.get(), assets_);
    webkit_web_context_register_uri_scheme(web_context_.get(), protocol::REFUSED_SCHEME,
                                           answer_refused, nullptr, nullptr);
    choose_compositing();
    return {};
}

// The context's GL check has loaded the GL driver, if GTK's probe had not (GTK skips it when
// another GTK program left its result on the display); the web process is yet to start.
void GtkBackend::choose_compositing() {
    settings_.reset(webkit_settings_new());
    if (!composite_pages(loaded_libraries())) {
        webkit_settings_set_hardware_acceleration_policy(settings_.get(),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    } else {
        launch_environment_.preload_gl_compiler();  // the web process's compositor loads it
    }
}

void GtkBackend::create_profile() {
    const ProfileLayout profile =
        profile_layout(UserFolders{g_get_user_data_dir(), g_get_user_cache_dir(), G_DIR_SEPARATOR},
                       context_.config.identifier);
    data_manager_.reset(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
        WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", profile.data_folder.c_str(),
        "base-cache-directory", profile.cache_folder.c_str(), nullptr)));
    g_mkdir_with_parents(profile.data_folder.c_str(), static_cast<int>(profile.data_folder_mode));
    // Without a file of its own the cookie manager keeps cookies for the run only.
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(data_manager_.get()),
        profile.cookie_file.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

void GtkBackend::on_initialize_extensions(WebKitWebContext* web_context, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    webkit_web_context_set_web_extensions_directory(web_context, self->extension_folder_.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(
        web_context, g_variant_new(protocol::INIT_DATA, self->gate_->socket_name().c_str(),
                                   self->gate_->token().c_str()));
}

// What a page no window shows asks for gets the answer of no window.
void GtkBackend::on_download(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    WebKitWebView* view = webkit_download_get_web_view(download);
    const std::uint64_t page = view ? webkit_web_view_get_page_id(view) : 0;
    for (auto& window : self->windows_) {
        if (page != 0 && window->page_id() == page) {
            if (!window->allows_download(download)) refuse(download);
            return;
        }
    }
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!lets_go(answer_without_window(DownloadAsked{uri ? uri : ""}))) refuse(download);
}

bool GtkBackend::decide(const protocol::GateQuestion& question) {
    for (auto& window : windows_) {
        if (window->page_id() == question.page_id)
            return window->decide_main_frame_navigation(question);
    }
    NavigationRequest request;
    request.kind = NavigationKind::MainFrameRequest;
    request.frame = NavigationFrame::Main;
    request.target = question.url;
    return lets_go(answer_without_window(NavigationAsked{request}));
}

Result<> GtkBackend::open_window(const WindowSpec& window_spec,
                                 const std::vector<std::string>& all_frame_scripts) {
    WindowEvents events;
    events.closed = [this](const std::string&) { window_closed(); };
    events.engine_failed = [this](Failure failure) { events_.engine_failed(std::move(failure)); };
    windows_.push_back(
        std::make_unique<WebWindow>(window_spec, all_frame_scripts, web_context_.get(),
                                    settings_.get(), context_.default_window_icon,
                                    context_.default_window_look, page_calls_, std::move(events)));
    return {};
}

void GtkBackend::window_closed() {
    // The closing window is still on the stack: forget closed windows once the loop is idle.
    if (closed_source_) return;
    closed_source_ = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* self = static_cast<GtkBackend*>(data);
            self->closed_source_ = 0;
            std::vector<std::string> gone;
            std::erase_if(self->windows_, [&](const std::unique_ptr<WebWindow>& w) {
                if (w->page_id() != 0) return false;
                gone.push_back(w->label());
                return true;
            });
            for (const auto& label : gone) self->events_.window_closed(label);
            return G_SOURCE_REMOVE;
        },
        this);
}

// Once nothing holds the profile the engine ends its processes, and the network process writes
// what the pages stored (cookies, local storage) as it ends: the run ends after that.
void GtkBackend::wind_down() {
    web_context_.reset();
    settings_.reset();
    data_manager_.reset();
    const EngineProcesses engine = EngineProcesses::now_running();
    wind_down_engine([&engine](std::chrono::milliseconds left) {
        if (engine.ended()) return true;
        engine.run_loop_for(left);
        return engine.ended();
    });
}

void GtkBackend::quit(int code) {
    if (loop_exit_.quit(code)) gtk_main_quit();
}

int GtkBackend::run(std::function<void()> ready) {
    ready_ = std::move(ready);
    idle_source_ = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* self = static_cast<GtkBackend*>(data);
            self->idle_source_ = 0;
            self->ready_();
            return G_SOURCE_REMOVE;
        },
        this);
    if (!loop_exit_.start()) gtk_main();
    const int code = loop_exit_.finish();
    windows_.clear();  // no window outlives the loop
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    wind_down();
    return code;
}

}  // namespace

}  // namespace shell::gtk

namespace shell {

Result<std::unique_ptr<Backend>> make_platform_backend(const BackendSetup& setup) {
    return start_backend<gtk::GtkBackend>(setup);
}

}  // namespace shell
