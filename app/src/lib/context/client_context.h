#pragma once
// The client's built-in context: every setting fixed when the client is built.

#include <string>
#include <string_view>

#include "shell/context.h"
#include "shell/result.h"

namespace ostrelia {

// The label of the client's single window; the page permissions are keyed on it.
inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// The whole record, for GAME_HOST. A failure (its description says what failed) only if a
// built-in value does not hold, e.g. a permission pattern that does not parse.
shell::Result<shell::ClientContext> build_client_context();

// The pieces, each for a given game host so that they can be checked apart from GAME_HOST.
std::string content_security_policy(std::string_view game_host);
shell::ClientConfig client_config(std::string_view game_host);
shell::Result<shell::PackageInfo> package_info(std::string_view version);
shell::Result<shell::AccessTables> build_access_tables(std::string_view game_host,
                                                       std::string_view window_label);
shell::PermissionCatalogue permission_catalogue();
// The URLs the opener's allow-default-urls allows: mailto:, tel:, http: and https:.
shell::ServiceScope default_url_scope();
shell::Result<shell::WindowIcon> default_window_icon();
// The French page shown in place of a game page that failed, with the emblem (SVG text) inline.
shell::FailurePage failure_page(std::string_view emblem_svg, std::string_view version);
// The game's dark blue behind the page until it paints, and that page.
shell::WindowLook window_look(const shell::AssetTable& assets, std::string_view version);

}  // namespace ostrelia
