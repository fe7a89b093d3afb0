// The application: its services, its router, its back end, the order in which they start, and
// what ends the run.
#include "shell/app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "shell/app_service.h"
#include "shell/report.h"

namespace shell {

namespace {

constexpr std::string_view SETUP_FAILED = "Failed to setup app: ";
constexpr std::string_view SETUP_HOOK_FAILED = "error encountered during setup hook: ";
constexpr int FAILURE_STATUS = 101;

}  // namespace

// A later service replaces an earlier one with the same key and takes the last place, not the old
// one. The removal has to run before the push, since the comparison reads the key through the
// pointer that is then moved from. A null service is ignored.
AppBuilder& AppBuilder::service(std::unique_ptr<Service> service) {
    if (!service) return *this;
    auto same_key = [&](const std::unique_ptr<Service>& s) { return s->key() == service->key(); };
    services_.erase(std::remove_if(services_.begin(), services_.end(), same_key), services_.end());
    services_.push_back(std::move(service));
    return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

AppBuilder& AppBuilder::failure_wording(FailureWording wording) {
    wording_ = std::move(wording);
    return *this;
}

// The order matters: the context gets its final heap address first, the router is built from its
// access tables, and the back end receives references to both and to the App. Success moves the
// services, hook and wording out of the builder, so it cannot be used to build the same
// application again.
Result<std::unique_ptr<App>> AppBuilder::build(ClientContext context,
                                               const BackendFactory& factory) {
    std::unique_ptr<App> app(new App());
    app->context_ = std::make_unique<ClientContext>(std::move(context));
    app->router_ = std::make_unique<PageCallRouter>(app->context_->access);
    auto backend = factory(BackendSetup{*app->context_, *app->router_, *app});
    if (!backend) return backend.error();
    app->backend_ = std::move(*backend);
    // The platform's own application service comes first, unless the application brings one.
    if (std::none_of(services_.begin(), services_.end(),
                     [](const std::unique_ptr<Service>& s) { return s->key() == "app"; })) {
        services_.insert(services_.begin(), std::make_unique<AppService>());
    }
    for (auto& service : services_) {
        // A service joins the router only once it has initialized. The first failure ends the
        // build, with the service's key put in front of the error.
        if (auto initialized = service->initialize(app->backend_->host()); !initialized) {
            return Failure{"service " + std::string(service->key()) + ": " +
                           initialized.error().description};
        }
        app->router_->add_service(*service);
    }
    // Only the owning pointers move here; the Service objects already handed to the router keep
    // their addresses.
    app->services_ = std::move(services_);
    app->setup_ = std::move(setup_);
    app->wording_ = std::move(wording_);
    return app;
}

App::~App() {
    // Windows go first: their handlers may reach services.
    backend_.reset();
}

Service* App::service(std::string_view key) const {
    for (const auto& s : services_) {
        if (s->key() == key) return s.get();
    }
    return nullptr;
}

// Page API scripts come before those of the services, which follow in service order, so the
// application service that build() inserts by default comes first among them.
std::vector<std::string> App::all_frame_scripts() const {
    std::vector<std::string> scripts;
    if (context_->config.page_api) {
        for (const auto& script : context_->page_api_scripts) {
            if (!script.empty()) scripts.emplace_back(script);
        }
    }
    for (const auto& s : services_) {
        for (auto& script : s->page_scripts()) scripts.push_back(std::move(script));
    }
    return scripts;
}

Result<> App::open_window(const WindowSpec& window_spec) {
    if (window_spec.label.empty()) return Failure{"a window needs a label"};
    if (std::find(window_labels_.begin(), window_labels_.end(), window_spec.label) !=
        window_labels_.end()) {
        return Failure{"a window with the label `" + window_spec.label + "` already exists"};
    }
    if (auto opened = backend_->open_window(window_spec, all_frame_scripts()); !opened) {
        return opened;
    }
    // The label is recorded only after the back end has opened the window, so a failed attempt
    // leaves it free for another try.
    window_labels_.push_back(window_spec.label);
    return {};
}

// Runs as the callback of the back end's run(). The declared windows open first, on a blank page,
// so the setup hook can count on them; if one fails to open, the hook is not called.
void App::ready() {
    for (const auto& declared : context_->config.windows) {
        WindowSpec window_spec;
        window_spec.label = declared.label;
        window_spec.url = *weburl::parse("about:blank");
        if (auto opened = open_window(window_spec); !opened) {
            return fail(Failure{std::string(SETUP_FAILED) + opened.error().description});
        }
    }
    if (!setup_) return;
    auto set_up = setup_(*this);
    if (set_up) return;
    // An error marked as worded is passed on untouched. Any other gets both prefixes, giving
    // "Failed to setup app: error encountered during setup hook: " and then its description.
    if (set_up.error().worded) return fail(set_up.error());
    window_not_built(set_up.error());
}

// The only window is the setup hook's: its view failing later is the hook's failure too.
void App::window_not_built(Failure failure) {
    fail(Failure{std::string(SETUP_FAILED) + std::string(SETUP_HOOK_FAILED) + failure.description});
}

// The first failure is kept, because later ones may only follow from it; each call still asks the
// back end to quit. run() returns the stored failure in place of the status.
void App::fail(Failure failure) {
    if (!failure_) failure_ = std::move(failure);
    backend_->quit(FAILURE_STATUS);
}

void App::window_closed(std::string_view label) {
    // Closing the last window ends the run with status 0. If a failure was stored before that,
    // run() still reports the failure.
    std::erase(window_labels_, label);
    if (window_labels_.empty()) backend_->quit(0);
}

void App::engine_failed(Failure failure) {
    fail(std::move(failure));
}

// Unlike engine_failed(), this does not return: no destructors or exit handlers run, so the
// message has to be reported before the exit. Without a wording function the plain description is
// used.
void App::engine_failed_fatally(Failure failure) {
    const std::string message = wording_ ? wording_(failure) : failure.description;
    report_failure(message);     // as the entry reports the failures that end a run
    std::_Exit(FAILURE_STATUS);  // the engine is not in a state to be wound down
}

Failure view_not_created(std::uint32_t code) {
    char text[16];
    // A 32-bit code needs at most eight digits, so "0x", the digits and the terminator take 11 of
    // the 16 bytes. The value 5 is shown as 0x00000005. The cast makes the argument fit the %lX
    // format.
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    Failure failure{FailureKind::ViewNotCreated,
                    "the web view cannot be created (" + std::string(text) + ")"};
    failure.code = code;
    return failure;
}

Failure window_not_created(std::uint32_t code) {
    Failure failure{"the window cannot be created (" + host_text::system_error(code) + ")"};
    // The raw number is kept beside the text so that callers can test it without parsing the
    // message.
    failure.code = code;
    return failure;
}

Failure window_class_not_registered(std::uint32_t code) {
    Failure failure{"the window class cannot be registered (" + host_text::system_error(code) +
                    ")"};
    failure.code = code;
    return failure;
}

Result<int> App::run() {
    const int status = backend_->run([this] { ready(); });
    // The failure is checked first, since the status alone would not say what went wrong.
    if (failure_) return *failure_;
    return status;
}

}  // namespace shell
