#pragma once
// The page-to-native call layer: what a back end hands over for each message a page sends.

#include <functional>
#include <string>

#include "shell/access.h"

namespace shell {

// The page side of the transport, as the page-API scripts (shell/core/page_api/*.js) use it.
// The back end gives every frame, before any of the page's own scripts run, the function
//
//     window.__OSTRELIA_IPC__(text) → Promise<string>
//
// `text` is the message the page sends, handed over unparsed as PageCallRequest::payload:
//     {"cmd": "plugin:process|exit", "args": {"code": 3}}
// ("args" may be absent, then it counts as {}). The promise resolves with the reply text built
// from PageCallReply(ok, json):
//     {"ok": true, "value": <json>}    or    {"ok": false, "error": <json>}
// and is rejected (with an Error) only when the transport itself fails (the view went away).
// The function must tell native code which frame sent the text; the text never says who sent it.

// One message from a page. The back end fills in who sent it from what it knows natively (the
// frame's window, web view and document address); nothing in `payload` can change that.
struct PageCallRequest {
    std::string window_label;
    std::string webview_label;
    CallOrigin origin;
    std::string payload;  // the page's message text, unparsed
};

// The answer to the page: `ok` resolves its promise with `json` (a JSON text), otherwise the
// promise is rejected with it. Called at most once.
using PageCallReply = std::function<void(bool ok, std::string json)>;

// What a back end delivers page messages to.
class PageCallSink {
  public:
    virtual ~PageCallSink() = default;
    virtual void handle_page_call(PageCallRequest request, PageCallReply reply) = 0;
};

}  // namespace shell
