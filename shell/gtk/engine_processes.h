#pragma once
// The web engine's own processes (network, web, GPU): the only children the client keeps, since
// what it starts for the player it lets go at once. The network process writes what the pages
// stored as it ends, so the end of a run waits for them.

#include <glib.h>

#include <chrono>
#include <memory>
#include <vector>

#include "unique_fd.h"

namespace shell::gtk {

struct GSourceDestroy {
    void operator()(GSource* source) const {
        g_source_destroy(source);
        g_source_unref(source);
    }
};
using GSourcePtr = std::unique_ptr<GSource, GSourceDestroy>;

class EngineProcesses {
  public:
    // The children of this process as they are now, watched from the main loop until they end.
    static EngineProcesses now_running();

    bool ended() const;
    // Runs the main loop until one of them ends, something else happens, or `most` passes.
    void run_loop_for(std::chrono::milliseconds most) const;

  private:
    struct Watched {
        UniqueFd pidfd;    // tells when the process ends, without reaping it: the engine does
        GSourcePtr waker;  // wakes the main loop then; removed before the pidfd is closed
    };
    std::vector<Watched> processes_;
};

}  // namespace shell::gtk
