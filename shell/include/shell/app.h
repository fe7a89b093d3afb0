#pragma once
// The application: described with builder-style calls, built from the context, then run. It
// decides the run's life: the last window closed ends it with 0, a failure (setup, web engine)
// ends it with that failure, which the entry reports with status 101.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/backend.h"
#include "shell/context.h"
#include "shell/page_call_router.h"
#include "shell/result.h"
#include "shell/service.h"
#include "shell/window.h"

namespace shell {

class App;

// Runs once on the main thread when the event loop is ready; a failure stops the application.
// The platform reports it after "Failed to setup app: error encountered during setup hook: ",
// unless it is already worded (the hook's own message, reported as it stands).
using SetupHook = std::function<Result<>(App& app)>;

// How the client words a failure for the player; used where the platform must report one itself
// (the web engine aborting the process). By default, the failure's description.
using FailureWording = std::function<std::string(const Failure& failure)>;

class AppBuilder {
  public:
    // Services are initialised in the order they are added; a later one with the same key
    // replaces an earlier one.
    AppBuilder& service(std::unique_ptr<Service> service);
    AppBuilder& setup(SetupHook hook);
    AppBuilder& failure_wording(FailureWording wording);

    // Creates the back end (event loop, web engine) and initialises the services.
    Result<std::unique_ptr<App>> build(ClientContext context);
    Result<std::unique_ptr<App>> build(ClientContext context, const BackendFactory& factory);

  private:
    std::vector<std::unique_ptr<Service>> services_;
    SetupHook setup_;
    FailureWording wording_;
};

class App final : private BackendEvents {
  public:
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App() override;

    // A registered service by key, or null.
    Service* service(std::string_view key) const;
    template <class T>
    T* service_as(std::string_view key) const {
        return dynamic_cast<T*>(service(key));
    }

    const ClientContext& context() const { return *context_; }

    WindowBuilder window(std::string label, weburl::Url url) {
        return WindowBuilder(*this, std::move(label), std::move(url));
    }

    // Runs the event loop: the exit status (0 once the last window is closed, the code of
    // ServiceHost::exit), or the failure that ended the application.
    Result<int> run();

  private:
    friend class AppBuilder;
    friend class WindowBuilder;
    App() = default;
    Result<> open_window(const WindowSpec& window_spec);
    std::vector<std::string> all_frame_scripts() const;
    void ready();
    void fail(Failure failure);

    void window_closed(std::string_view label) override;
    void engine_failed(Failure failure) override;
    void window_not_built(Failure failure) override;
    [[noreturn]] void engine_failed_fatally(Failure failure) override;

    std::unique_ptr<ClientContext>
        context_;  // fixed address: the back end and router keep references
    std::vector<std::unique_ptr<Service>> services_;
    std::unique_ptr<PageCallRouter> router_;
    std::unique_ptr<Backend> backend_;
    SetupHook setup_;
    FailureWording wording_;
    std::vector<std::string> window_labels_;  // the open windows
    std::optional<Failure> failure_;          // what ended the run, when something failed
};

}  // namespace shell
