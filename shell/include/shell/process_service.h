#pragma once
// The process-control service: page commands that end or restart the client.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/service.h"

namespace shell {

// Reads the `code` argument of `exit`. It must be a JSON number written as an integer (no
// fraction, no exponent; 3.0 and 3e0 are refused like 1.5) within the 32-bit signed range. Pages
// built on the page API never send 3.0: JSON.stringify writes integral numbers without a fraction.
// The failure describes the argument error otherwise.
Result<int> exit_code_argument(const nlohmann::json& args);

// Key "process": "exit" (argument `code`) ends the client with that status; "restart" starts a
// new instance and ends this one.
class ProcessService final : public Service {
  public:
    std::string_view key() const override { return "process"; }
    Result<> initialize(ServiceHost& host) override;
    CommandResult invoke(const CommandCall& call) override;

  private:
    ServiceHost* host_ = nullptr;
};

}  // namespace shell
