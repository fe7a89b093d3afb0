#pragma once
// ServiceHost on Windows: the loop's end, a new instance, and the shell's default actions.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/service.h"

namespace shell::win {

class SystemHost final : public ServiceHost {
  public:
    // `quit` ends the event loop with a status.
    explicit SystemHost(std::function<void(int)> quit) : quit_(std::move(quit)) {}

    void exit(int code) override;
    Result<> restart() override;
    Result<> open_with_system(std::string_view target,
                              std::optional<std::string_view> with) override;
    Result<> reveal_in_file_manager(const std::vector<std::string>& paths) override;

  private:
    std::function<void(int)> quit_;
};

}  // namespace shell::win
