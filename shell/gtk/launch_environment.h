#pragma once
// The environment of the processes the client starts. WebKit starts its network and web
// processes with this process's environment, where LD_PRELOAD names libraries that they would
// otherwise bind slowly (launch_environment.cpp says which and why). Programs started for the
// player (system handlers, a program given to open with, a new instance) get the environment the
// client was given instead.

#include <gio/gio.h>

#include <optional>
#include <string>

#include "gobject_ptr.h"

namespace shell::gtk {

struct GStrvFree {
    void operator()(gchar** strv) const { g_strfreev(strv); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;

class LaunchEnvironment {
  public:
    // Remembers LD_PRELOAD as the client was given it.
    LaunchEnvironment();

    // Before GTK or WebKit start a thread: names to WebKit's children the voice library of the
    // speech synthesizer, when WebKit's library loaded it.
    void preload_voice_library();
    // Once the web context has checked GL, before the first web view: names to the web process
    // the LLVM library that the GL driver loaded here, when it did.
    void preload_gl_compiler();

    // A GIO launch context that starts programs with the environment the client was given.
    GObjectPtr<GAppLaunchContext> launch_context() const;
    // That environment, for g_spawn.
    GStrvPtr given_environment() const;

  private:
    void append(const std::string& path);

    std::optional<std::string> given_preload_;
};

}  // namespace shell::gtk
