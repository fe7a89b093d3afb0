// The client's whole page-call path under a stopwatch: the client's own context, services and
// game window, built like run_client, with the page calls timed where they reach the UI process.
// Calls are sequential, so the time between two arrivals is one full round trip: page API,
// transport, web-process extension, UI process, router and access check, and the reply back.
//
//   bench_pagecall_client WARMUP CALLS     (the page makes WARMUP + CALLS calls, then exits)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "client.h"
#include "client_context.h"
#include "ostrelia/game_host.h"
#include "pagecall_stats.h"
#include "shell/opener_service.h"
#include "shell/process_service.h"

namespace {

class TimedSink final : public shell::PageCallSink {
  public:
    shell::PageCallSink* inner = nullptr;
    std::vector<std::chrono::steady_clock::time_point> arrivals;

    void handle_page_call(shell::PageCallRequest request, shell::PageCallReply reply) override {
        arrivals.push_back(std::chrono::steady_clock::now());
        inner->handle_page_call(std::move(request), std::move(reply));
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WARMUP CALLS\n", argv[0]);
        return 2;
    }
    const std::size_t warmup = std::strtoul(argv[1], nullptr, 10);
    const std::size_t calls = std::strtoul(argv[2], nullptr, 10);

    auto context = ostrelia::build_client_context();
    if (!context) return 101;
    TimedSink sink;
    shell::AppBuilder builder;
    builder.service(std::make_unique<shell::ProcessService>());
    builder.service(std::make_unique<shell::OpenerService>(shell::OpenerOptions{true}));
    builder.setup(
        [](shell::App& app) { return ostrelia::setup_game_window(app, ostrelia::GAME_HOST); });
    auto app = builder.build(std::move(*context), [&sink](const shell::BackendSetup& setup) {
        sink.inner = &setup.page_calls;
        return shell::make_platform_backend(shell::BackendSetup{setup.context, sink, setup.events});
    });
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().description.c_str());
        return 101;
    }
    auto status = (*app)->run();
    bench::print_round_trips("client", sink.arrivals, warmup, calls);
    return status ? *status : 101;
}
