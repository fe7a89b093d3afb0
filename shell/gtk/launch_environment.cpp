#include "launch_environment.h"

#include <cstdlib>
#include <string_view>

#include "loaded_libraries.h"

namespace shell::gtk {

namespace {

constexpr char PRELOAD[] = "LD_PRELOAD";

// Debian's WebKitGTK links the voices of the flite speech synthesizer. This one binds about
// 31,000 of its own symbols when it is loaded, and the dynamic loader looks each one up through
// every library loaded before it, about 170 in WebKit's processes: more than half of the
// loader's work before main. First in the lookup scope, each look-up ends at once. The executable
// links it first (shell/gtk/CMakeLists.txt); WebKit's children get it here.
constexpr std::string_view VOICE_LIBRARY = "libflite_cmu_time_awb.so.1";

// Mesa's GL drivers load LLVM (libLLVM-15.so.1, ...), which binds about 20,000 of its own
// symbols. GTK's GL probe or the web context's GL check loads the driver in this process; the
// web process loads the same driver for its compositor, late, by dlopen, and then spends 60 to
// 100 ms in those look-ups. Preloaded there, they take a few milliseconds. NVIDIA's own driver
// loads no LLVM.
constexpr std::string_view GL_COMPILER_PREFIX = "libLLVM";

// An LD_PRELOAD entry ends at a space or a colon.
bool names_entry(std::string_view list, std::string_view entry) {
    while (!list.empty()) {
        const std::size_t end = list.find_first_of(": ");
        if (list.substr(0, end) == entry) return true;
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

LaunchEnvironment::LaunchEnvironment() {
    if (const char* given = std::getenv(PRELOAD)) given_preload_.emplace(given);
}

void LaunchEnvironment::preload_voice_library() {
    // The variable exists from here on, empty when there is nothing to name (the loader then
    // preloads nothing): a later change, once other threads run, replaces one value in place
    // instead of growing the environment under them.
    if (!std::getenv(PRELOAD)) setenv(PRELOAD, "", 1);
    if (auto path = loaded_library(VOICE_LIBRARY)) append(*path);
}

void LaunchEnvironment::preload_gl_compiler() {
    // WebKit's network process has started already and does not load the driver.
    if (auto path = loaded_library(GL_COMPILER_PREFIX)) append(*path);
}

void LaunchEnvironment::append(const std::string& path) {
    if (path.find_first_of(": ") != std::string::npos) return;  // would read as two entries
    const char* current = std::getenv(PRELOAD);
    std::string list = current ? current : "";
    if (names_entry(list, path)) return;
    if (!list.empty()) list += ':';
    list += path;
    setenv(PRELOAD, list.c_str(), 1);
}

GObjectPtr<GAppLaunchContext> LaunchEnvironment::launch_context() const {
    GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    if (given_preload_) {
        g_app_launch_context_setenv(context.get(), PRELOAD, given_preload_->c_str());
    } else {
        g_app_launch_context_unsetenv(context.get(), PRELOAD);
    }
    return context;
}

GStrvPtr LaunchEnvironment::given_environment() const {
    gchar** environment = g_get_environ();
    environment = given_preload_
                      ? g_environ_setenv(environment, PRELOAD, given_preload_->c_str(), TRUE)
                      : g_environ_unsetenv(environment, PRELOAD);
    return GStrvPtr(environment);
}

}  // namespace shell::gtk
