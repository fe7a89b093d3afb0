#include "shell/app_service.h"

#include "command_args.h"
#include "shell/installer_kind.h"

namespace shell {

CommandOutcome AppService::invoke(const CommandCall& call) {
    if (call.command == "bundle_type") {
        const auto kind = installer_kind();
        if (!kind) return CommandOutcome::success(nullptr);
        return CommandOutcome::success(std::string(installer_kind_name(*kind)));
    }
    return CommandOutcome::failure(args::unknown_command(key(), call.command));
}

}  // namespace shell
