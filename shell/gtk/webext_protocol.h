#pragma once
// What the UI process and our web-process extension say to each other. Shared by both sides.
//
// Page messages. Every frame gets, before any of its own scripts run,
//     window.__OSTRELIA_IPC__(text) → Promise<string>
// (non-writable, non-configurable). The extension sends the user message PAGE_CALL_MESSAGE to
// the web view with parameters "(sbs)": the calling frame's document address as the web engine
// knows it (empty for a sandboxed document, whose origin is opaque whatever its address), whether
// that frame is the main frame, and the text unchanged. The UI process answers
// PAGE_CALL_REPLY with "(s)": the reply text, {"ok":true,"value":…} or {"ok":false,"error":…},
// with which the promise resolves. The promise is rejected only when the transport fails (the
// view or the frame went away, the document changed since the function was made). A text that
// is not a string or is longer than shell::MAX_PAGE_MESSAGE_BYTES (then with the router's words
// for it) is answered {"ok":false,...} at once without reaching the UI process, and so is a
// string that is not text (a NUL, or a lone surrogate, which the engine's conversion would cut
// short). Who sent a message is never read from the text.
//
// The player's acts. The first time a frame of another origin than the main document's has the
// player's click or key press since that document was made, the extension sends the user message
// FOREIGN_FRAME_ACTED_MESSAGE (no parameters, no reply) to the web view; the UI process forgets it
// at the next main-frame commit.
//
// Navigation gate. Each web process connects at start to the UI process's abstract Unix socket
// named in the extension's initialisation data "(ss)" (socket name, token), and first writes the
// token and "\n". For every request that belongs to a main-frame navigation (first request or
// redirect) it then writes "<page id> <acted> <url length> <referrer length>\n<url><referrer>"
// (lengths in bytes; the referrer is the request's Referer, empty without one; acted is 1 when a
// frame of another origin than the main document's has had the player's click or key press since
// that document was made, else 0) and waits for NAVIGATION_ANSWER_GO ("1\n", go on) or
// NAVIGATION_ANSWER_STOP ("0\n", stop the navigation before its request leaves the web process).
// What a failure, a late answer or a too large question means, and when the extension connects
// anew, is shell/navigation_question.h's. The UI process drops a peer
// whose first line is not the token or that sends a question it cannot read. A stopped request is
// turned into one for REFUSED_URL, which the UI process answers locally with an empty 204 and
// whose response it then ignores, so that the current document stays as it was (cancelling the
// request outright would replace it with an empty document).

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "shell/frame_rules.h"
#include "shell/navigation_question.h"
#include "shell/page_message_limits.h"

namespace shell::gtk::protocol {

inline constexpr char PAGE_CALL_MESSAGE[] = "ostrelia.page-call";
inline constexpr char PAGE_CALL_REPLY[] = "ostrelia.page-call-reply";
inline constexpr char PAGE_CALL_PARAMS[] = "(sbs)";
inline constexpr char PAGE_CALL_REPLY_PARAMS[] = "(s)";

inline constexpr char FOREIGN_FRAME_ACTED_MESSAGE[] = "ostrelia.foreign-frame-acted";

inline constexpr char INIT_DATA[] = "(ss)";

// One question of the navigation gate.
struct GateQuestion {
    std::uint64_t page_id = 0;
    std::string url;
    std::string referrer;
    bool foreign_frame_acted = false;
};
inline constexpr char REFUSED_SCHEME[] = "ostrelia-refused";
inline constexpr char REFUSED_URL[] = "ostrelia-refused://navigation/";

inline constexpr char IPC_FUNCTION[] = "__OSTRELIA_IPC__";

// The gate's socket: `name` in the abstract namespace (a NUL, then the name; no file).
struct GateAddress {
    sockaddr_un address{};
    socklen_t length = 0;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};
inline GateAddress gate_address(std::string_view name) {
    GateAddress gate;
    gate.address.sun_family = AF_UNIX;
    const std::size_t length = std::min(name.size(), sizeof gate.address.sun_path - 1);
    std::memcpy(gate.address.sun_path + 1, name.data(), length);
    gate.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    return gate;
}

}  // namespace shell::gtk::protocol
