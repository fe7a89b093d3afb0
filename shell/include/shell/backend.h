#pragma once
// The one interface between the portable platform and a native back end (GTK, Win32). A back end
// translates these calls and reports what happens; every decision stays in portable code.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context.h"
#include "shell/page_call.h"
#include "shell/result.h"
#include "shell/service.h"
#include "shell/window.h"

namespace shell {

// What a back end reports to the application, on the main thread. The application decides what
// follows (the run's end and its status).
class BackendEvents {
  public:
    virtual ~BackendEvents() = default;
    // A window is gone (closed by the user or the system).
    virtual void window_closed(std::string_view label) = 0;
    // The web engine failed for good; the event loop goes on until the application quits it.
    virtual void engine_failed(Failure failure) = 0;
    // The same where the process cannot go on (the engine aborts it when this returns): the
    // application ends the process itself.
    [[noreturn]] virtual void engine_failed_fatally(Failure failure) = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // The native operations that services use; lives as long as the back end.
    virtual ServiceHost& host() = 0;

    // Builds and shows a window with its web view, loading window_spec.url. `all_frame_scripts`
    // run at document start in every frame of every page.
    virtual Result<> open_window(const WindowSpec& window_spec,
                                 const std::vector<std::string>& all_frame_scripts) = 0;

    // Runs the event loop on the calling (main) thread until quit(). `ready` runs once when the
    // loop runs. Answers the code given to quit(); no window outlives it.
    virtual int run(std::function<void()> ready) = 0;
    // Ends the event loop (or the run about to start) with `code`; the first call counts.
    // ServiceHost::exit comes here too.
    virtual void quit(int code) = 0;
};

// What a back end is built with; all of it outlives the back end.
struct BackendSetup {
    const ClientContext& context;
    PageCallSink& page_calls;
    BackendEvents& events;
};

using BackendFactory = std::function<Result<std::unique_ptr<Backend>>(const BackendSetup& setup)>;

// The back end of this platform, defined by the back end's library (shell_platform).
Result<std::unique_ptr<Backend>> make_platform_backend(const BackendSetup& setup);

}  // namespace shell
