// The navigation policy of the game window.
#include <string>

#include "client.h"
#include "shell/opener_service.h"

namespace ostrelia {

// Sorts a navigation target into one of three outcomes and lets only the first load in the window.
// The order of the tests matters: the game host over https has to be recognised before the general
// https rule, which would otherwise send the game itself to the opener. Plain http ends in a
// refusal, even for the game host.
NavigationDecision navigation_decision(const weburl::Url& target, std::string_view game_host) {
    if (target.scheme == "https" && target.host && *target.host == game_host) {
        return NavigationDecision::Allow;
    }
    if (target.serialize() == "about:blank") return NavigationDecision::Allow;
    if (target.scheme == "https" || target.scheme == "mailto" || target.scheme == "tel") {
        return NavigationDecision::OpenExternally;
    }
    return NavigationDecision::Refuse;
}

bool allow_navigation(shell::App& app, const weburl::Url& target, std::string_view game_host) {
    switch (navigation_decision(target, game_host)) {
        case NavigationDecision::Allow:
            return true;
        case NavigationDecision::OpenExternally:
            // Registered before any window exists; its error is dropped on purpose.
            if (auto* opener = app.service_as<shell::OpenerService>("opener")) {
                const std::string text = target.serialize();
                (void)opener->open_url(text);
            }
            // The window stays on its page whether the opener is absent, fails or succeeds.
            return false;
        case NavigationDecision::Refuse:
            break;
    }
    return false;
}

}  // namespace ostrelia
