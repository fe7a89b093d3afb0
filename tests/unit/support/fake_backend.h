#pragma once
// A back end that records windows and runs the ready step at once, for the portable core.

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
    int exit_code = 0;
};

class FakeBackend final : public shell::Backend {
  public:
    explicit FakeBackend(FakeBackendState& state) : state_(state) {}
    shell::ServiceHost& host() override { return state_.host; }
    std::optional<std::string> open_window(const shell::WindowSpec& window_spec,
                                           const std::vector<std::string>& scripts) override {
        if (state_.open_error) return state_.open_error;
        state_.windows.push_back(window_spec);
        state_.all_frame_scripts.push_back(scripts);
        return std::nullopt;
    }
    weburl::Expected<int> run(std::function<std::optional<std::string>()> ready) override {
        if (auto error = ready()) return weburl::Error{*error};
        return state_.exit_code;
    }

  private:
    FakeBackendState& state_;
};

inline shell::BackendFactory fake_backend_factory(FakeBackendState& state) {
    return
        [&state](const shell::BackendSetup&) -> weburl::Expected<std::unique_ptr<shell::Backend>> {
            return std::unique_ptr<shell::Backend>(std::make_unique<FakeBackend>(state));
        };
}
