// The setup hook: the game window `main`.
#include <string>

#include "client.h"
#include "client_context.h"
#include "ostrelia/game_host.h"

namespace ostrelia {

shell::Result<> setup_game_window(shell::App& app, std::string_view game_host) {
    shell::App* handle = &app;
    // GAME_URL for GAME_HOST; the same address on another host.
    const std::string game_url = "https://" + std::string(game_host) + std::string(GAME_URL_PATH);
    auto url = weburl::parse(game_url);
    if (!url) {
        return shell::Failure::already_worded(std::string(BAD_GAME_URL) + ": " +
                                              url.error().description);
    }

    auto window =
        app.window(std::string(MAIN_WINDOW_LABEL), std::move(*url))
            .title(std::string(WINDOW_TITLE))
            .inner_size(1360, 860)
            .min_inner_size(360, 640)
            .center()
            .prevent_overflow_with_margin(0)
            .initialization_script_for_main_frame(std::string(NATIVE_MARKER_SCRIPT))
            .on_navigation([handle, host = std::string(game_host)](const weburl::Url& target) {
                return allow_navigation(*handle, target, host);
            })
            .build();
    if (!window) return window.error();
    return {};  // the handle goes; the application keeps the window
}

}  // namespace ostrelia
