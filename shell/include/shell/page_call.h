#pragma once
// The page-to-native call layer: what a back end hands over for each message a page sends.

#include <functional>
#include <string>

#include "shell/access.h"

namespace shell {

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
