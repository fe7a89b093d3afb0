// Telling the local origin's own requests from those of other documents.
#include "shell/local_requester.h"

#include "weburl/url.h"

namespace shell {

namespace {

bool on_origin(std::string_view address, std::string_view scheme, std::string_view host) {
    auto url = weburl::parse(address);
    return url && url->scheme == scheme && url->host && *url->host == host && !url->port &&
           !url->includes_credentials();
}

}  // namespace

bool is_local_requester(const LocalRequester& requester, std::string_view scheme,
                        std::string_view host) {
    if (requester.origin) {
        // An Origin header is the serialized origin: scheme "://" host, nothing more.
        const std::string expected = std::string(scheme) + "://" + std::string(host);
        if (*requester.origin != expected) return false;
    }
    if (requester.referrer && !on_origin(*requester.referrer, scheme, host)) return false;
    return on_origin(requester.view_document, scheme, host);
}

}  // namespace shell
