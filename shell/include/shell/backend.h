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
    // A window's web view could not be made after open_window had answered (the engine makes it
    // later): reported as open_window's own failure would have been.
    virtual void window_not_built(Failure failure) = 0;
    // The same where the process cannot go on (the engine aborts it when this returns): the
    // application ends the process itself.
    [[noreturn]] virtual void engine_failed_fatally(Failure failure) = 0;
};

// The failure of a web view the engine could not make, with the engine's answer: the same
// whether the engine says so at once or later.
Failure view_not_created(std::uint32_t code);
// The native window, or the kind of window all of them are, that the system would not make;
// `code` is the system's error.
Failure window_not_created(std::uint32_t code);
Failure window_class_not_registered(std::uint32_t code);

// What one of a back end's windows reports to the back end.
struct WindowEvents {
    std::function<void(const std::string& label)> closed;
    std::function<void(Failure failure)> engine_failed;
    // The window's view could not be made (a back end whose engine makes it later than the
    // window): reported as a failure to start.
    std::function<void(Failure failure)> not_built;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // The native operations that services use; lives as long as the back end.
    virtual ServiceHost& host() = 0;

    // Builds and shows a window with its web view, loading window_spec.url. `all_frame_scripts`
    // run at document start in every frame of every page. Around its page every window also:
    // - is placed by place_window (content and resizing minimum, in whole logical pixels through
    //   logical_within where the system takes logical sizes);
    // - shows context.default_window_look: the background until its first page, a small progress
    //   sign while that page loads, and in place of a main-frame page that fails (no answer, an
    //   untrusted certificate, is_empty_server_error, a crashed web process) the failure page,
    //   for the failed address, made from what LoadRecovery answers; that page gets no page call;
    //   a crash LoadRecovery does not answer ends the run (BackendEvents::engine_failed);
    // - carries out window_command_for on its keys before the page gets them (reload: the
    //   window's own address again when the failure page is shown; zoom_after).
    virtual Result<> open_window(const WindowSpec& window_spec,
                                 const std::vector<std::string>& all_frame_scripts) = 0;

    // Runs the event loop on the calling (main) thread until quit(). `ready` runs once when the
    // loop runs. Answers the code given to quit(); no window outlives it, and the engine has wound
    // down first (wind_down_engine: what pages stored is written then).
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

// A back end of type B made from `setup` and started by its `Result<> init()`.
template <class B>
Result<std::unique_ptr<Backend>> start_backend(const BackendSetup& setup) {
    auto backend = std::make_unique<B>(setup);
    if (auto started = backend->init(); !started) return started.error();
    return std::unique_ptr<Backend>(std::move(backend));
}

// The end of a back end's event loop as Backend::run and quit promise it: the first quit's code
// counts, and a quit before the loop runs ends the loop as soon as it starts.
class LoopExit {
  public:
    // A quit with `code`: true when the loop runs and must be stopped now.
    bool quit(int code) {
        if (requested_) return false;
        requested_ = true;
        code_ = code;
        return running_;
    }
    // The loop starts: true when a quit came first and the loop must end at once.
    bool start() {
        running_ = true;
        return requested_;
    }
    // The loop has ended: the code run() answers.
    int finish() {
        running_ = false;
        return code_;
    }

  private:
    bool running_ = false;
    bool requested_ = false;
    int code_ = 0;
};

// The back end of this platform, defined by the back end's library (shell_platform).
Result<std::unique_ptr<Backend>> make_platform_backend(const BackendSetup& setup);

}  // namespace shell
