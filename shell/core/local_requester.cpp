// Telling the local origin's own requests from those of other documents.
#include "shell/local_requester.h"

#include "weburl/url.h"

namespace shell {

namespace {

// A document's address on `local`, without user information (which no document of it has).
bool on_origin(std::string_view address, const weburl::Origin& local) {
    auto url = weburl::parse(address);
    return url && !url->includes_credentials() && weburl::tuple_origin_of(*url).same_origin(local);
}

}  // namespace

bool is_local_requester(const LocalRequester& requester, const weburl::Origin& local) {
    if (requester.origin && !weburl::parse_origin(*requester.origin).same_origin(local)) {
        return false;
    }
    if (requester.referrer && !on_origin(*requester.referrer, local)) return false;
    return on_origin(requester.view_document, local);
}

}  // namespace shell
