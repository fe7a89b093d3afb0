#pragma once
// The one interface between the portable platform and a native back end (GTK, Win32). A back end
// translates these calls; every decision stays in portable code.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context.h"
#include "shell/page_call.h"
#include "shell/service.h"
#include "shell/window.h"
#include "weburl/expected.h"

namespace shell {

class Backend {
  public:
    virtual ~Backend() = default;

    // The native operations that services use; lives as long as the back end.
    virtual ServiceHost& host() = 0;

    // Builds and shows a window with its web view, loading window_spec.url. `all_frame_scripts` run
    // at document start in every frame of every page. An error description on failure.
    virtual std::optional<std::string> open_window(
        const WindowSpec& window_spec, const std::vector<std::string>& all_frame_scripts) = 0;

    // Runs the event loop on the calling (main) thread. `ready` runs once when the loop runs;
    // an error it returns stops the loop and becomes the result. Otherwise the result is the
    // exit status: 0 when the last window closes, the code given to ServiceHost::exit; or an
    // Error when the web engine fails for good.
    virtual weburl::Expected<int> run(std::function<std::optional<std::string>()> ready) = 0;
};

// What a back end is built with; both outlive it.
struct BackendSetup {
    const ClientContext& context;
    PageCallSink& page_calls;
};

using BackendFactory =
    std::function<weburl::Expected<std::unique_ptr<Backend>>(const BackendSetup& setup)>;

// The back end of this platform, defined by the back end's library (shell_gtk on Linux).
weburl::Expected<std::unique_ptr<Backend>> make_platform_backend(const BackendSetup& setup);

}  // namespace shell
