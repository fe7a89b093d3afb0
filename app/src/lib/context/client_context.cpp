// Assembles the whole built-in context.
#include "client_context.h"

#include "embedded_assets.h"
#include "ostrelia/game_host.h"
#include "shell/page_api.h"
#include "weburl/url.h"

namespace ostrelia {

// Fills the context piece by piece and returns the first failure it meets, so the caller gets
// either a whole context or the reason there is none. The order counts: the package and the window
// look reuse the version already placed in the configuration, and the look takes its emblem from
// the assets stored just before.
shell::Result<shell::ClientContext> build_client_context() {
    // GAME_HOST was checked when configuring; the URL parser has the last word.
    const auto host = weburl::parse_host(GAME_HOST, false);
    // A host that parses but comes out spelt differently is refused too, because
    // navigation_decision compares a target's parsed host with this text exactly.
    if (!host || *host != GAME_HOST) {
        return shell::Failure{"GAME_HOST \"" + std::string(GAME_HOST) +
                              "\" is not a host name in parsed form"};
    }

    shell::ClientContext context;
    context.config = client_config(GAME_HOST);
    auto package = package_info(context.config.version);
    if (!package) return package.error();
    context.package = std::move(*package);
    context.assets = embedded_assets();
    auto icon = default_window_icon();
    if (!icon) return icon.error();
    context.default_window_icon = std::move(*icon);
    context.default_window_look = window_look(context.assets, context.config.version);
    auto access = build_access_tables(GAME_HOST, MAIN_WINDOW_LABEL);
    if (!access) return access.error();
    context.access = std::move(*access);
    context.catalogue = permission_catalogue();
    auto scripts = shell::page_api_scripts();
    if (!scripts) return scripts.error();
    context.page_api_scripts = std::move(*scripts);
    context.page_to_native = shell::PageToNativeMode::Direct;
    return context;
}

shell::WindowLook window_look(const shell::AssetTable& assets, std::string_view version) {
    shell::WindowLook look;
    look.background = shell::Rgb{0x03, 0x1d, 0x37};
    // Without the asset the emblem text is empty, and the page is then built without an emblem.
    look.failure_page = failure_page(assets.get("/icon.svg").value_or(std::string()), version);
    return look;
}

}  // namespace ostrelia
