#pragma once
// ServiceHost on Windows: the loop's end, a new instance, and the shell's default actions.

#include <windows.h>

#include <deque>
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
    explicit SystemHost(std::function<void(int)> quit);
    ~SystemHost() override;
    SystemHost(const SystemHost&) = delete;
    SystemHost& operator=(const SystemHost&) = delete;

    void exit(int code) override;
    Result<> restart() override;
    Result<> open_with_system(std::string_view target,
                              std::optional<std::string_view> with) override;
    Result<> reveal_in_file_manager(const std::vector<std::string>& paths) override;

  private:
    static LRESULT CALLBACK launcher_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    // Runs `launch` from the event loop, after the runtime's event that asked for it has returned:
    // the shell's launch may run a loop of its own, and the runtime is not to be re-entered.
    Result<> post(std::function<void()> launch);

    std::function<void(int)> quit_;
    HWND launcher_ = nullptr;  // a message-only window of this host's
    std::deque<std::function<void()>> launches_;
};

}  // namespace shell::win
