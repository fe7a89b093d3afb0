#pragma once
// A back end that records windows, runs the ready step at once and then whatever the test has it
// report, for the portable core.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_service_host.h"
#include "shell/backend.h"

struct FakeBackendState {
    FakeServiceHost host;
    std::vector<shell::WindowSpec> windows;
    std::vector<std::vector<std::string>> all_frame_scripts;
    std::optional<std::string> open_error;
    // What happens in the loop after the ready step: the events the back end reports.
    std::function<void(shell::BackendEvents& events)> in_loop;
    std::optional<int> quit_code;  // the first code given to quit()
    int exit_code = 0;             // what run() answers when nothing quit the loop
};

class FakeBackend final : public shell::Backend {
  public:
    FakeBackend(FakeBackendState& state, shell::BackendEvents& events)
        : state_(state), events_(events) {}
    shell::ServiceHost& host() override { return state_.host; }
    shell::Result<> open_window(const shell::WindowSpec& window_spec,
                                const std::vector<std::string>& scripts) override {
        if (state_.open_error) return shell::Failure{*state_.open_error};
        state_.windows.push_back(window_spec);
        state_.all_frame_scripts.push_back(scripts);
        return {};
    }
    int run(std::function<void()> ready) override {
        ready();
        if (!state_.quit_code && state_.in_loop) state_.in_loop(events_);
        return state_.quit_code.value_or(state_.exit_code);
    }
    void quit(int code) override {
        if (!state_.quit_code) state_.quit_code = code;
    }

  private:
    FakeBackendState& state_;
    shell::BackendEvents& events_;
};

inline shell::BackendFactory fake_backend_factory(FakeBackendState& state) {
    return [&state](
               const shell::BackendSetup& setup) -> shell::Result<std::unique_ptr<shell::Backend>> {
        return std::unique_ptr<shell::Backend>(std::make_unique<FakeBackend>(state, setup.events));
    };
}
