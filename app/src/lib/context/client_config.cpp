// Identity, package data and the settings the platform reads at run time.
#include "client_context.h"
#include "ostrelia/game_host.h"

namespace ostrelia {

std::string content_security_policy(std::string_view game_host) {
    return "default-src 'self'; connect-src https://" + std::string(game_host) +
           "; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self' "
           "'unsafe-inline'";
}

shell::ClientConfig client_config(std::string_view game_host) {
    shell::ClientConfig config;
    config.product_name = "Tolva Marvolen \u2014 Ostrelia";
    config.version = std::string(CLIENT_VERSION);
    config.identifier = "fr.tolva.ostrelia";
    config.windows = {};  // the set-up hook creates the only window
    config.csp = content_security_policy(game_host);
    config.dev_csp = std::nullopt;
    config.csp_amendment_allowed = true;
    config.freeze_prototype = false;
    config.extra_headers = {};
    config.page_api = true;
    config.asset_protocol = false;
    config.frontend_dist = "../dist";
    config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                           "icons/icon.icns", "icons/icon.ico"};
    config.bundle_active = true;
    config.remove_unused_commands = false;
    return config;
}

shell::Result<shell::PackageInfo> package_info(std::string_view version) {
    auto parsed = shell::SemVer::parse(version);
    // Text that is not a semantic version ends here with the parser's own error, so a package that
    // is returned has a parsed version.
    if (!parsed) return parsed.error();
    shell::PackageInfo package;
    package.name = "Tolva Marvolen \u2014 Ostrelia";
    package.version = std::move(*parsed);
    package.authors = "Tolva Marvolen";
    package.description = "Client natif d'Tolva Marvolen : Ostrelia";
    package.package_name = "tolva-ostrelia";
    return package;
}

}  // namespace ostrelia
