#pragma once
// The client's private local origin and the origin of a document by its address. Header-only:
// the web-process extension, which links weburl but no core, judges origins with it too.

#include <optional>
#include <string>
#include <string_view>

#include "weburl/origin.h"
#include "weburl/url.h"

namespace shell {

// The client's private local origin: a scheme of its own with one host. A back end registers the
// scheme with its engine and hands every request of it to LocalAssetServer::answer.
inline constexpr std::string_view LOCAL_SCHEME = "ostrelia";
inline constexpr std::string_view LOCAL_HOST = "localhost";
// The origin's root, where the launcher page is served.
inline constexpr std::string_view LOCAL_ROOT_URL = "ostrelia://localhost/";

// The local origin: a tuple, as both back ends register the scheme as a standard one.
inline weburl::Origin local_origin() {
    return weburl::Origin::tuple(std::string(LOCAL_SCHEME), std::string(LOCAL_HOST), std::nullopt);
}

// The origin of a document at `address` as the engines give it: the local origin's documents
// have it, every other address has its URL's origin; an address that does not parse is opaque.
inline weburl::Origin document_origin(std::string_view address) {
    auto url = weburl::parse(address);
    if (!url) return weburl::Origin::opaque();
    if (url->scheme == LOCAL_SCHEME) return weburl::tuple_origin_of(*url);
    return weburl::origin_of(*url);
}

}  // namespace shell
