// Putting navigation targets to a window's handler, and naming the caller of a page call.
#include "shell/navigation.h"

#include <string>

namespace shell {

bool decide_navigation(const NavigationHandler& handler, std::string_view target) {
    auto url = weburl::parse(target);
    if (!url) return false;
    return !handler || handler(*url);
}

CallOrigin call_origin_for_document(std::string_view document_url, std::string_view local_scheme) {
    auto url = weburl::parse(document_url);
    if (url && !local_scheme.empty() && url->scheme == local_scheme) return CallOrigin::Local();
    return CallOrigin::Remote(std::string(document_url));
}

}  // namespace shell
