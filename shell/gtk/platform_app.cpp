// Building on this platform's own back end: defined by the back end so that the core links
// without one (tests use their own).
#include "shell/app.h"

namespace shell {

Result<std::unique_ptr<App>> AppBuilder::build(ClientContext context) {
    return build(std::move(context), make_platform_backend);
}

}  // namespace shell
