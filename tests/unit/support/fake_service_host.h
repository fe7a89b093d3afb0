/*
 * Stands in for the platform: it records each request a service makes in public fields, so a test
 * can read them afterwards, and nothing reaches the real system. Calls succeed, except that
 * open_with_system() fails once a test has set open_error.
 */
#pragma once
// A ServiceHost that records what the services asked of the platform.

#include <optional>
#include <string>
#include <vector>

#include "shell/service.h"

struct FakeServiceHost final : shell::ServiceHost {
    std::vector<int> exits;
    int restarts = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> opened;
    std::vector<std::vector<std::string>> revealed;
    std::optional<std::string> open_error;

    void exit(int code) override { exits.push_back(code); }
    shell::Result<> restart() override {
        ++restarts;
        return {};
    }
    shell::Result<> open_with_system(std::string_view target,
                                     std::optional<std::string_view> with) override {
        // Recorded before the failure check, so a test that sets open_error still sees the
        // request. The views are copied because they may not outlive the call.
        opened.emplace_back(std::string(target),
                            with ? std::optional<std::string>(std::string(*with)) : std::nullopt);
        if (open_error) return shell::Failure{*open_error};
        return {};
    }
    shell::Result<> reveal_in_file_manager(const std::vector<std::string>& paths) override {
        revealed.push_back(paths);
        return {};
    }
    bool nothing_happened() const {
        return exits.empty() && restarts == 0 && opened.empty() && revealed.empty();
    }
};
