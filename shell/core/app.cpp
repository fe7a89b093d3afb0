// The application: its services, its router, its back end, and the order in which they start.
#include "shell/app.h"

#include <algorithm>

#include "shell/app_service.h"

namespace shell {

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

weburl::Expected<std::unique_ptr<App>> AppBuilder::build(ClientContext context,
                                                         const BackendFactory& factory) {
    std::unique_ptr<App> app(new App());
    app->context_ = std::make_unique<ClientContext>(std::move(context));
    app->router_ = std::make_unique<PageCallRouter>(app->context_->access);
    auto backend = factory(BackendSetup{*app->context_, *app->router_});
    if (!backend) return backend.error();
    app->backend_ = std::move(*backend);
    // The platform's own application service comes first, unless the application brings one.
    if (std::none_of(services_.begin(), services_.end(),
                     [](const std::unique_ptr<Service>& s) { return s->key() == "app"; })) {
        services_.insert(services_.begin(), std::make_unique<AppService>());
    }
    for (auto& service : services_) {
        if (auto error = service->initialize(app->backend_->host())) {
            return weburl::Error{"service " + std::string(service->key()) + ": " + *error};
        }
        app->router_->add_service(*service);
    }
    app->services_ = std::move(services_);
    app->setup_ = std::move(setup_);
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

std::optional<std::string> App::open_window(const WindowSpec& window_spec) {
    if (window_spec.label.empty()) return "a window needs a label";
    if (std::find(window_labels_.begin(), window_labels_.end(), window_spec.label) !=
        window_labels_.end()) {
        return "a window with the label `" + window_spec.label + "` already exists";
    }
    if (auto error = backend_->open_window(window_spec, all_frame_scripts())) return error;
    window_labels_.push_back(window_spec.label);
    return std::nullopt;
}

weburl::Expected<int> App::run() {
    return backend_->run([this]() -> std::optional<std::string> {
        for (const auto& declared : context_->config.windows) {
            WindowSpec window_spec;
            window_spec.label = declared.label;
            window_spec.url = *weburl::parse("about:blank");
            if (auto error = open_window(window_spec)) return "Failed to setup app: " + *error;
        }
        if (!setup_) return std::nullopt;
        if (auto error = setup_(*this)) {
            if (error->as_is) return std::move(error->description);
            return "Failed to setup app: error encountered during setup hook: " +
                   error->description;
        }
        return std::nullopt;
    });
}

}  // namespace shell
