// Who calls, and the reply text a page receives.
#include "shell/page_call.h"

#include "weburl/url.h"

namespace shell {

CallOrigin call_origin(const CallingDocument& document, std::string_view local_scheme) {
    if (document.opaque_origin) return CallOrigin::Remote({});
    auto url = weburl::parse(document.address);
    if (url && !local_scheme.empty() && url->scheme == local_scheme) return CallOrigin::Local();
    return CallOrigin::Remote(std::string(document.address));
}

PageCaller page_caller(std::string_view window_label, std::string_view webview_label,
                       const CallingDocument& document, std::string_view local_scheme) {
    return {std::string(window_label), std::string(webview_label),
            call_origin(document, local_scheme)};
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
