#pragma once
// The platform's application service (key "app"): what a page may learn about the application
// itself, when the access tables let it ask. It answers "bundle_type" with the installer kind
// ("deb", "rpm", "appimage", "msi", "nsis", or null when the executable names no kind).

#include "shell/service.h"

namespace shell {

class AppService final : public Service {
  public:
    std::string_view key() const override { return "app"; }
    Result<> initialize(ServiceHost&) override { return {}; }
    CommandResult invoke(const CommandCall& call) override;
};

}  // namespace shell
