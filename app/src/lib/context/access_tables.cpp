// The page permissions: exit for the main window's local and game-host pages, nothing else.
#include "client_context.h"

namespace ostrelia {
namespace {

shell::Result<std::vector<weburl::Glob>> label_patterns(std::string_view pattern) {
    auto glob = weburl::Glob::create(pattern);
    if (!glob) {
        return shell::Failure{"invalid window label pattern \"" + std::string(pattern) +
                              "\": " + glob.error().description};
    }
    return std::vector<weburl::Glob>{std::move(*glob)};
}

}  // namespace

shell::Result<shell::AccessTables> build_access_tables(std::string_view game_host,
                                                       std::string_view window_label) {
    auto windows = label_patterns(window_label);
    if (!windows) return windows.error();
    auto remote = shell::make_remote_caller("https://" + std::string(game_host) + "/*");
    if (!remote) return remote.error();

    shell::AccessTables tables;
    auto& exit_grants = tables.grants["plugin:process|exit"];
    exit_grants.push_back({shell::LocalCaller{}, *windows, {}, std::nullopt});
    exit_grants.push_back({std::move(*remote), std::move(*windows), {}, std::nullopt});

    // What the opener's allow-default-urls gives; no granted command reads it.
    tables.service_scopes["opener"] = default_url_scope();
    tables.app_commands_declared = false;
    return tables;
}

}  // namespace ostrelia
