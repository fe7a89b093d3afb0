#pragma once
// Origins as the HTML standard defines them: a tuple (scheme, host, port) or an opaque origin.
// Two tuple origins are the same origin when their three parts are equal; an opaque origin is the
// same origin as nothing, not even another opaque one (or itself): nothing here keeps an opaque
// origin's identity, so no two can ever be known to be one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "weburl/url.h"

namespace weburl {

class Origin {
  public:
    // Opaque.
    Origin() = default;

    static Origin opaque() { return Origin(); }
    // `host` as URL parsing writes it; a `port` that is the scheme's default counts as none.
    static Origin tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port);

    bool is_opaque() const { return !tuple_.has_value(); }
    bool same_origin(const Origin& other) const {
        return tuple_ && other.tuple_ && *tuple_ == *other.tuple_;
    }

    // Empty when opaque.
    std::string_view scheme() const;
    std::string_view host() const;
    std::optional<std::uint16_t> port() const;  // none for the scheme's default port

    // The ASCII serialization: scheme "://" host [":" port], or "null" when opaque.
    std::string serialize() const;

  private:
    struct Tuple {
        std::string scheme;
        std::string host;
        std::optional<std::uint16_t> port;
        friend bool operator==(const Tuple&, const Tuple&) = default;
    };
    std::optional<Tuple> tuple_;
};

// The URL's origin: a tuple for http, https, ws, wss and ftp; for blob, the origin of the http(s)
// URL in its path; opaque for every other URL (file: included).
Origin origin_of(const Url& url);

// A tuple origin for `url` whatever its scheme, as an engine gives a scheme that a program
// registered as a standard one (opaque when `url` has no host).
Origin tuple_origin_of(const Url& url);

// An origin as an engine or an Origin header serializes it ("https://h:8443", "null"): a tuple
// for scheme "://" host [":" port] (with or without a final "/"), whatever the scheme; opaque for
// "null" and for any text that is not such a serialization.
Origin parse_origin(std::string_view serialized);

}  // namespace weburl
