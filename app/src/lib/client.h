#pragma once
// The client's own logic: start-up, the game window and its navigation policy.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"
#include "shell/result.h"
#include "weburl/url.h"

namespace ostrelia {

// Marks every new main-frame document as running inside the native client.
inline constexpr std::string_view NATIVE_MARKER_SCRIPT =
    "\n    window.__TOLVA_NATIVE__ = true;\n    if (document.documentElement) {\n"
    "        document.documentElement.dataset.tolvaClient = 'native';\n    }\n";
static_assert(NATIVE_MARKER_SCRIPT.size() == 144);

inline constexpr std::string_view WINDOW_TITLE = "Tolva Marvolen : Ostrelia";
inline constexpr std::string_view LAUNCH_FAILURE =
    "impossible de lancer le client Tolva Marvolen : Ostrelia";
inline constexpr std::string_view BAD_GAME_URL = "URL du jeu invalide";

enum class NavigationDecision { Allow, OpenExternally, Refuse };

// The four rules, first match wins, on the parsed target.
NavigationDecision navigation_decision(const weburl::Url& target, std::string_view game_host);

// The window's navigation handler: true lets the navigation go on. OpenExternally hands the whole
// serialized URL to the opener service, waits for it and drops its error.
bool allow_navigation(shell::App& app, const weburl::Url& target, std::string_view game_host);

// The setup hook: opens the window `main` on the game URL of `game_host`. A game URL that does
// not parse stops the client with "URL du jeu invalide: ..." as it stands; a window that cannot
// be built is the platform's to report.
shell::Result<> setup_game_window(shell::App& app, std::string_view game_host);

// The player's words for a failure the platform reports: its description, unless its kind says
// what failed in the platform's own terms.
std::string word_failure(const shell::Failure& failure);

// The whole life of the client for `game_host` (GAME_HOST when not given): the exit status, or
// the failure that ended it, its description worded for the player (the entry prints it and ends
// with 101).
shell::Result<int> run_client();
shell::Result<int> run_client(std::string_view game_host);

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it. A failure with the
// system's description when the thread cannot be created.
shell::Result<> run_on_thread_with_stack(std::size_t stack_bytes,
                                         const std::function<void()>& body);

}  // namespace ostrelia
