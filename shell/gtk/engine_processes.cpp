#include "engine_processes.h"

#include <glib-unix.h>
#include <poll.h>
#include <sys/pidfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "gobject_ptr.h"

namespace shell::gtk {

namespace {

// The parent of process `pid` as /proc tells it (after the command name, which may hold spaces
// and parentheses: the state, then the parent).
std::optional<pid_t> parent_of(const char* pid) {
    const std::string path = std::string("/proc/") + pid + "/stat";
    gchar* raw = nullptr;
    if (!g_file_get_contents(path.c_str(), &raw, nullptr, nullptr)) return std::nullopt;
    GCharPtr stat(raw);
    const char* name_end = std::strrchr(stat.get(), ')');
    int parent = 0;
    if (!name_end || std::sscanf(name_end + 1, " %*c %d", &parent) != 1) return std::nullopt;
    return static_cast<pid_t>(parent);
}

bool has_ended(int pidfd) {
    pollfd ready{pidfd, POLLIN, 0};
    return ::poll(&ready, 1, 0) != 0;  // readable once it ends; an error ends the wait too
}

// An ended process's pidfd stays readable: its waker goes once it has woken the loop.
gboolean on_process_ended(gint, GIOCondition, gpointer) {
    return G_SOURCE_REMOVE;
}

gboolean on_time_up(gpointer) {
    return G_SOURCE_REMOVE;
}

GSourcePtr attached(GSource* source, GSourceFunc callback) {
    g_source_set_callback(source, callback, nullptr, nullptr);
    g_source_attach(source, nullptr);
    return GSourcePtr(source);
}

}  // namespace

EngineProcesses EngineProcesses::now_running() {
    EngineProcesses engine;
    const pid_t self = ::getpid();
    GDir* raw = g_dir_open("/proc", 0, nullptr);
    if (!raw) return engine;
    std::unique_ptr<GDir, decltype(&g_dir_close)> proc(raw, g_dir_close);
    while (const char* name = g_dir_read_name(proc.get())) {
        if (!g_ascii_isdigit(name[0]) || parent_of(name) != self) continue;
        UniqueFd pidfd(::pidfd_open(static_cast<pid_t>(std::atol(name)), 0));
        // Still ours once held: the number was not given to another process in between.
        if (!pidfd || parent_of(name) != self) continue;
        GSourcePtr waker =
            attached(g_unix_fd_source_new(pidfd.get(), G_IO_IN), G_SOURCE_FUNC(on_process_ended));
        engine.processes_.push_back(Watched{std::move(pidfd), std::move(waker)});
    }
    return engine;
}

bool EngineProcesses::ended() const {
    for (const auto& process : processes_) {
        if (!has_ended(process.pidfd.get())) return false;
    }
    return true;
}

void EngineProcesses::run_loop_for(std::chrono::milliseconds most) const {
    const GSourcePtr timer =
        attached(g_timeout_source_new(static_cast<guint>(most.count())), on_time_up);
    g_main_context_iteration(nullptr, TRUE);
}

}  // namespace shell::gtk
