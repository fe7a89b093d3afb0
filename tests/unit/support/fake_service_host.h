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
    std::optional<std::string> restart() override {
        ++restarts;
        return std::nullopt;
    }
    std::optional<std::string> open_with_system(std::string_view target,
                                                std::optional<std::string_view> with) override {
        opened.emplace_back(std::string(target),
                            with ? std::optional<std::string>(std::string(*with)) : std::nullopt);
        return open_error;
    }
    std::optional<std::string> reveal_in_file_manager(
        const std::vector<std::string>& paths) override {
        revealed.push_back(paths);
        return std::nullopt;
    }
    bool nothing_happened() const {
        return exits.empty() && restarts == 0 && opened.empty() && revealed.empty();
    }
};
