// Building on this platform's own back end. Not part of shell_core, so that the core links without
// a back end (tests use their own): each back end takes it in (shell_platform_app).
#include "shell/app.h"
#include "shell/backend.h"

namespace shell {

Result<std::unique_ptr<App>> AppBuilder::build(ClientContext context) {
    return build(std::move(context), make_platform_backend);
}

}  // namespace shell
