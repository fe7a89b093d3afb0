#pragma once
// The page-API scripts that the platform runs at the start of every page, before the page's own
// scripts: the core script defines window.__OSTRELIA__ (invoke and the core members), the opener
// and process scripts add `opener` and `process` to it when it exists.

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/assets.h"
#include "shell/result.h"

namespace shell {

// Name of the global object the core script defines; the other scripts extend it.
inline constexpr std::string_view PAGE_API_GLOBAL = "__OSTRELIA__";

// core, opener, process: the order in which they must run. The executable stores them compressed:
// every call decodes them anew, so callers keep the result. Fails only in a broken executable.
Result<std::array<std::string, 3>> page_api_scripts();

// For a back end without a web-process extension (WebView2): the script, run before every other
// in each document, that defines window.__OSTRELIA_IPC__ over the engine's web-message channel.
// To native it posts {"id": n, "text": "<the page's message>", "doc": "<its document>", "key":
// "<channel_key>"} (the id first), and once per document {"id": 0, "hello": true, ...}; the reply
// comes as {"id": n, "doc": ..., "reply": "<reply text>"} and settles the call of that number in
// that document only. Only documents of an origin send `channel_key`: a document whose origin is
// opaque (sandboxed) cannot. A frame inside a frame gets its calls refused at once. GTK keeps this
// bookkeeping natively in its web-process extension.
std::string page_call_bookkeeping_script(std::string_view channel_key);
// A key for one window's channel, unknown to every page (hex of the nonces drawn).
Result<std::string> page_channel_key(const NonceSource& nonces);

// The native side of that bookkeeping: one message the script posted, as the engine hands it
// over (JSON text, in UTF-8). A call to hand on has `text`; one the back end answers itself has
// `refusal`, the reply text to post back for `id`; a message that carries no call number has
// neither and gets no reply, since nothing could be paired with it. `document` names the sending
// document (empty when unread); `keyed`: it carried `channel_key`, so its document is of an
// origin; `hello`: a document announcing itself, the one its frame's replies now go to; `acted`:
// a frame of another origin than the page's had the player's act.
struct BookkeptMessage {
    nlohmann::json id;
    std::optional<std::string> text;
    std::optional<std::string> refusal;
    std::string document;
    bool keyed = false;
    bool hello = false;
    bool acted = false;  // the player clicked or typed in the sending frame's document
};
BookkeptMessage read_bookkept_message(std::string_view message, std::string_view channel_key);
// A message too long to be read at all: only its start (at most this many characters of it),
// for the number the script puts first.
inline constexpr std::size_t OVERSIZED_MESSAGE_START = 64;
BookkeptMessage oversized_bookkept_message(std::string_view start);
// The message that settles call `id` of `document` with `reply_text`.
std::string bookkept_reply(const nlohmann::json& id, std::string_view document,
                           const std::string& reply_text);

}  // namespace shell
