// Origins of URLs, their serialization, and serialized origins read back.
#include "weburl/origin.h"

#include <utility>

namespace weburl {

Origin Origin::tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port) {
    Origin origin;
    if (port && port == default_port(scheme)) port.reset();
    origin.tuple_ = Tuple{std::move(scheme), std::move(host), port};
    return origin;
}

// An opaque origin has no tuple and gives an empty view. Otherwise the view points into this
// object and must not outlive it.
std::string_view Origin::scheme() const {
    return tuple_ ? std::string_view(tuple_->scheme) : std::string_view();
}

std::string_view Origin::host() const {
    return tuple_ ? std::string_view(tuple_->host) : std::string_view();
}

std::optional<std::uint16_t> Origin::port() const {
    return tuple_ ? tuple_->port : std::nullopt;
}

std::string Origin::serialize() const {
    if (!tuple_) return "null";
    std::string out = tuple_->scheme + "://" + tuple_->host;
    if (tuple_->port) out += ":" + std::to_string(*tuple_->port);
    return out;
}

Origin tuple_origin_of(const Url& url) {
    if (!url.host || url.host->empty()) return Origin::opaque();
    return Origin::tuple(url.scheme, *url.host, url.port);
}

Origin origin_of(const Url& url) {
    if (url.scheme == "blob") {
        Result<Url> inner = parse(url.pathname());
        if (inner && (inner->scheme == "http" || inner->scheme == "https")) {
            return origin_of(*inner);
        }
        return Origin::opaque();
    }
    if (url.scheme == "ftp" || url.scheme == "http" || url.scheme == "https" ||
        url.scheme == "ws" || url.scheme == "wss") {
        return tuple_origin_of(url);
    }
    return Origin::opaque();
}

Origin parse_origin(std::string_view serialized) {
    if (serialized == "null") return Origin::opaque();
    Result<Url> url = parse(serialized);
    // Anything beyond scheme, host and port makes the result opaque instead of being ignored; only
    // a path of "/" is let through.
    if (!url || url->includes_credentials() || url->has_opaque_path || url->query ||
        url->fragment) {
        return Origin::opaque();
    }
    const std::string path = url->pathname();
    if (!path.empty() && path != "/") return Origin::opaque();
    return tuple_origin_of(*url);
}

}  // namespace weburl
