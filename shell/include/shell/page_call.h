#pragma once
// The page-to-native call layer: who calls, what a back end hands over for each message a page
// sends, and the reply it hands back.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/result.h"
#include "weburl/origin.h"

namespace shell {

// The page side of the transport, as the page-API scripts (shell/core/page_api/*.js) use it.
// The back end gives every frame, before any of the page's own scripts run, the function
//
//     window.__OSTRELIA_IPC__(text) → Promise<string>
//
// `text` is the message the page sends, handed over unparsed as PageCallRequest::payload:
//     {"cmd": "plugin:process|exit", "args": {"code": 3}}
// ("args" may be absent, then it counts as {}). The promise resolves with the reply text
// (page_call_reply_text):
//     {"ok": true, "value": <json>}    or    {"ok": false, "error": <json>}
// and is rejected (with an Error) only when the transport itself fails (the view went away).
// The function must tell native code which frame sent the text; the text never says who sent it.
// A back end without a web-process extension builds the function from PAGE_CALL_BOOKKEEPING_SCRIPT
// (shell/page_api.h).

// The document a call comes from: Local for the client's own origin, otherwise the document's
// full address. An empty address speaks for nobody: no grant matches it.
struct CallOrigin {
    bool local = false;
    std::string url;
    static CallOrigin Local() { return {true, {}}; }
    static CallOrigin Remote(std::string url) { return {false, std::move(url)}; }
};

// What the back end knows natively, never from the page, of the frame that sent a message.
struct CallingDocument {
    std::string_view address;    // the document's full address as the web engine knows it
    bool opaque_origin = false;  // sandboxed: whatever its address, it is of no origin
};

// Who calls: the window and web view the frame belongs to, and the document.
struct PageCaller {
    std::string window_label;
    std::string webview_label;
    CallOrigin origin;
};

// The origin a document asks with, for the rules that judge requests by origin: none (an opaque
// one) for a sandboxed document, whatever its address.
weburl::Origin requester_origin(const CallingDocument& document);

// Local when the document is of the origin `local`; a document with an opaque origin speaks for
// no address; any other document speaks for its full address.
CallOrigin call_origin(const CallingDocument& document, const weburl::Origin& local);
PageCaller page_caller(std::string_view window_label, std::string_view webview_label,
                       const CallingDocument& document, const weburl::Origin& local);

// One message from a page. Nothing in `payload` can change who sent it.
struct PageCallRequest {
    PageCaller caller;
    std::string payload;  // the page's message text, unparsed
};

// The reply text for the page: a value resolves its promise with {"ok":true,"value":…}, a failure
// with {"ok":false,"error":"<description>"}.
std::string page_call_reply_text(const Result<nlohmann::json>& result);

// Hands the reply text to the page; called exactly once per request.
using PageCallReply = std::function<void(std::string reply_text)>;

// What a back end delivers page messages to.
class PageCallSink {
  public:
    virtual ~PageCallSink() = default;
    virtual void handle_page_call(PageCallRequest request, PageCallReply reply) = 0;
};

}  // namespace shell
