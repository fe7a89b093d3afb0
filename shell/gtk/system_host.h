#pragma once
// ServiceHost on Linux: the loop's end, a new instance, and the desktop's handlers through GIO.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch_environment.h"
#include "shell/service.h"

namespace shell::gtk {

class SystemHost final : public ServiceHost {
  public:
    // `quit` ends the event loop with a status; the programs started get `environment`'s
    // given environment.
    SystemHost(std::function<void(int)> quit, const LaunchEnvironment& environment)
        : quit_(std::move(quit)), environment_(environment) {}

    void exit(int code) override;
    Result<> restart() override;
    Result<> open_with_system(std::string_view target,
                              std::optional<std::string_view> with) override;
    Result<> reveal_in_file_manager(const std::vector<std::string>& paths) override;

  private:
    std::function<void(int)> quit_;
    const LaunchEnvironment& environment_;
};

// The URI GIO is handed: a URL as it is, an absolute or relative path as a file: URI.
std::string uri_for_target(std::string_view target);

}  // namespace shell::gtk
