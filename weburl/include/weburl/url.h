#pragma once
// The WHATWG URL Standard: URL records, the basic URL parser and the serializer.
// Input and output are UTF-8; invalid UTF-8 in the input reads as U+FFFD.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weburl/result.h"

namespace weburl {

// A URL record. The host is kept in its serialized form (IPv6 in brackets).
struct Url {
    std::string scheme;
    std::string username;
    std::string password;
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
    bool has_opaque_path = false;
    std::string opaque_path;        // when has_opaque_path
    std::vector<std::string> path;  // otherwise: the segments
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool is_special() const;
    bool includes_credentials() const { return !username.empty() || !password.empty(); }
    // No host, an empty host, or the file scheme: the URL API's userinfo and port setters then
    // leave the URL alone.
    bool cannot_have_username_password_port() const;

    // The URL serializer.
    std::string serialize(bool exclude_fragment = false) const;

    // The URL API's getters.
    std::string href() const { return serialize(); }
    std::string origin() const;     // the ASCII serialization of the origin ("null" for opaque)
    std::string protocol() const;   // scheme + ":"
    std::string host_port() const;  // the API's "host": host and ":port" when there is a port
    std::string hostname() const;
    std::string port_string() const;
    std::string pathname() const;  // the URL path serializer
    std::string search() const;    // "" or "?" + query
    std::string hash() const;      // "" or "#" + fragment

    friend bool operator==(const Url&, const Url&) = default;
};

// The parser's states; a state override starts in one and stops early as the standard says.
enum class ParserState {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Hostname,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// The API URL parser: the basic URL parser with an optional base URL.
Result<Url> parse(std::string_view input, const Url* base = nullptr);
// Parses `base` first; a base that does not parse is a failure.
Result<Url> parse(std::string_view input, std::string_view base);

// The basic URL parser with `url` and a state override, as the URL API setters and URL Pattern
// canonicalization run it. A Failure when the standard returns failure; `url` may then be partly
// changed, as in the standard.
Result<> parse_with_override(std::string_view input, Url& url, ParserState state_override);

// The standard's "set the username" and "set the password" (they percent-encode with the userinfo
// set), as the URL API's setters run them once cannot_have_username_password_port() is false and as
// URL Pattern canonicalization runs them on a URL without a host.
void set_username(Url& url, std::string_view username);
void set_password(Url& url, std::string_view password);

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The percent-encode sets of the standard.
enum class EncodeSet {
    C0Control,
    Fragment,
    Query,
    SpecialQuery,
    Path,
    Userinfo,
    Component,
    FormUrlencoded
};

// UTF-8 percent-encodes every code point of `input` that is in `set`.
std::string percent_encode(std::string_view input, EncodeSet set, bool space_as_plus = false);
// Percent-decodes bytes ("%41" → "A"); malformed sequences stay as they are.
std::string percent_decode(std::string_view input);

// The host parser: domain to ASCII (UTS #46), IPv4, IPv6, opaque hosts. Gives the serialized host.
Result<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace weburl
