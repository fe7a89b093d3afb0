#pragma once
// The application: described with builder-style calls, built from the context, then run.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/backend.h"
#include "shell/context.h"
#include "shell/page_call_router.h"
#include "shell/service.h"
#include "shell/window.h"
#include "weburl/expected.h"

namespace shell {

class App;

// Why a setup hook stopped the application. The platform reports it after "Failed to setup app:
// error encountered during setup hook: ", unless the hook's own message is to be reported as it
// stands (a failure of the hook's own logic rather than of something it asked the platform for).
struct SetupError {
    std::string description;
    bool as_is = false;
    // Implicit, so that a hook may answer a plain description.
    SetupError(std::string text) : description(std::move(text)) {}
    static SetupError reported_as_is(std::string text) {
        SetupError error(std::move(text));
        error.as_is = true;
        return error;
    }
};

// Runs once on the main thread when the event loop is ready; an error stops the application.
using SetupHook = std::function<std::optional<SetupError>(App& app)>;

class AppBuilder {
  public:
    // Services are initialised in the order they are added; a later one with the same key
    // replaces an earlier one.
    AppBuilder& service(std::unique_ptr<Service> service);
    AppBuilder& setup(SetupHook hook);

    // Creates the back end (event loop, web engine) and initialises the services. The Error
    // describes what failed.
    weburl::Expected<std::unique_ptr<App>> build(ClientContext context);
    weburl::Expected<std::unique_ptr<App>> build(ClientContext context,
                                                 const BackendFactory& factory);

  private:
    std::vector<std::unique_ptr<Service>> services_;
    SetupHook setup_;
};

class App {
  public:
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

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

    // Runs the event loop: the exit status, or the Error that ended the application (the setup
    // hook's, prefixed "Failed to setup app: error encountered during setup hook: " unless it is
    // to be reported as is).
    weburl::Expected<int> run();

  private:
    friend class AppBuilder;
    friend class WindowBuilder;
    App() = default;
    std::optional<std::string> open_window(const WindowSpec& window_spec);
    std::vector<std::string> all_frame_scripts() const;

    std::unique_ptr<ClientContext>
        context_;  // fixed address: the back end and router keep references
    std::vector<std::unique_ptr<Service>> services_;
    std::unique_ptr<PageCallRouter> router_;
    std::unique_ptr<Backend> backend_;
    SetupHook setup_;
    std::vector<std::string> window_labels_;
};

}  // namespace shell
