// Who calls, and the reply text a page receives.
#include "shell/page_call.h"

#include "shell/assets.h"

namespace shell {

weburl::Origin requester_origin(const CallingDocument& document) {
    return document.opaque_origin ? weburl::Origin::opaque() : document_origin(document.address);
}

CallOrigin call_origin(const CallingDocument& document, const weburl::Origin& local) {
    if (document.opaque_origin) return CallOrigin::Remote({});
    if (document_origin(document.address).same_origin(local)) return CallOrigin::Local();
    return CallOrigin::Remote(std::string(document.address));
}

PageCaller page_caller(std::string_view window_label, std::string_view webview_label,
                       const CallingDocument& document, const weburl::Origin& local) {
    return {std::string(window_label), std::string(webview_label), call_origin(document, local)};
}

namespace {

std::string json_text(const nlohmann::json& value) {
    // Replacing invalid UTF-8 keeps dump() from throwing on any text a service put in.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string page_call_reply_text(const Result<nlohmann::json>& result) {
    if (result) return R"({"ok":true,"value":)" + json_text(*result) + "}";
    return R"({"ok":false,"error":)" + json_text(result.error().description) + "}";
}

}  // namespace shell
