/*
 * Answers the `bundle_type` command with the installer kind's name, or with JSON null when there
 * is none; other commands fail as unknown.
 */
#include "shell/app_service.h"

#include "command_args.h"
#include "shell/installer_kind.h"

namespace shell {

CommandResult AppService::invoke(const CommandCall& call) {
    if (call.command == "bundle_type") {
        const auto kind = installer_kind();
        if (!kind) return nlohmann::json();
        return nlohmann::json(std::string(installer_kind_name(*kind)));
    }
    return Failure{args::unknown_command(key(), call.command)};
}

}  // namespace shell
