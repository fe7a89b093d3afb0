// URL Pattern Standard: canonicalization of component values, and processing a URLPatternInit.
// Canonicalization runs weburl's own URL parser with a state override on a dummy URL, as the URL
// API's setters do.

#include "url_pattern_internal.h"
#include "weburl/url.h"

namespace weburl::pattern {
namespace {

// Brings component values into the form that weburl's URL parser gives them, and fills a
// URLPatternInit from its own fields and an optional base URL. Most canonicalizers put the value
// into a fresh throwaway URL, run one parser state or setter over it and read that component back,
// so no state is shared between calls. process_init first copies what the base URL may supply,
// then lets the given fields overwrite it. The protocol has to be settled before the port and the
// pathname, because both are handled according to it. Bad input leaves as a PatternError.
Url dummy_url() {
    auto url = parse("https://dummy.invalid/");
    if (!url) throw PatternError{"internal error: the dummy URL does not parse"};
    return std::move(url).value();
}

// Being noreturn, it lets callers use it as the failing branch without a return after it. The text
// for port "8a" reads: invalid port "8a".
[[noreturn]] void fail(std::string_view component, std::string_view value) {
    throw PatternError{"invalid " + std::string(component) + " \"" + std::string(value) + "\""};
}

// Maps A to Z only, independent of the locale; the bytes of multi-byte UTF-8 characters pass
// through unchanged.
std::string ascii_lowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The URL parser drops these three characters from its input, so checks made beside the parser
// have to look at the text without them.
std::string without_tab_or_newline(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
    }
    return out;
}

// Base URL components are literal text. When they go into a pattern, syntax characters are escaped
// so that "/a*" becomes "/a\*" and still means a real asterisk.
std::string process_base_url_string(std::string_view input, InitType type) {
    if (type != InitType::Pattern) return std::string(input);
    return to_utf8(escape_pattern_string(to_code_points(input)));
}

// In a pattern the slash may be hidden behind an escape or an opening brace, so "\/a" and "{/a}"
// count as absolute too. In a URL only a leading "/" does.
bool is_absolute_pathname(std::string_view input, InitType type) {
    if (input.empty()) return false;
    if (input[0] == '/') return true;
    if (type == InitType::Url || input.size() < 2) return false;
    return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string strip_prefix(std::string_view value, char c) {
    if (!value.empty() && value.front() == c) value.remove_prefix(1);
    return std::string(value);
}

std::string strip_suffix(std::string_view value, char c) {
    if (!value.empty() && value.back() == c) value.remove_suffix(1);
    return std::string(value);
}

}  // namespace

std::string canonicalize_protocol(std::string_view value) {
    // An empty component is legal, but "://dummy.invalid/" would have no scheme to parse, so it
    // must not get that far.
    if (value.empty()) return {};
    // The scheme is tested by parsing a whole URL that begins with it. "HTTPS" comes back as
    // "https", which is why the comparison below lowercases the value first.
    const auto url = parse(std::string(value) + "://dummy.invalid/");
    // A value that is not a whole scheme ("a:b", text the parser drops) is refused rather than
    // silently shortened.
    if (!url || url->scheme != ascii_lowercase(value)) fail("protocol", value);
    return url->scheme;
}

// The result is whatever set_username stores in the URL, so the encoding is the same as for an
// ordinary URL.
std::string canonicalize_username(std::string_view value) {
    if (value.empty()) return {};
    Url url = dummy_url();
    set_username(url, value);
    return url.username;
}

std::string canonicalize_password(std::string_view value) {
    if (value.empty()) return {};
    Url url = dummy_url();
    set_password(url, value);
    return url.password;
}

std::string canonicalize_hostname(std::string_view value) {
    if (value.empty()) return {};
    // The hostname state stops at these and would keep only the text before them. A ":" needs no
    // check: outside brackets the hostname state fails on it, inside it belongs to an IPv6 address.
    if (value.find_first_of("/?#\\") != std::string_view::npos) fail("hostname", value);
    Url url = dummy_url();
    if (!parse_with_override(value, url, ParserState::Hostname)) fail("hostname", value);
    return url.host.value_or("");
}

// Checks characters, not the structure of an address, because a pattern can hand over fragments
// such as "[:" that are no address by themselves. "[::AB]" becomes "[::ab]".
std::string canonicalize_ipv6_hostname(std::string_view value) {
    std::string result;
    for (char c : value) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '[' && c != ']' && c != ':') fail("IPv6 hostname", value);
        result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return result;
}

// With protocol "https", "443" is the default port and comes back empty, while "8443" is kept.
std::string canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
    if (value.empty()) return {};
    // The port state stops at the first non-digit; a port pattern with trailing text is refused
    // instead of being cut short.
    for (char c : without_tab_or_newline(value)) {
        if (c < '0' || c > '9') fail("port", value);
    }
    // A new URL record, as the standard says: its empty scheme has no default port, so without a
    // protocol "443" stays "443" (an https dummy would turn it into the empty port).
    Url url;
    // Has to precede the parse, since the port state compares the number with the default port of
    // this scheme.
    if (protocol) url.scheme = std::string(*protocol);
    if (!parse_with_override(value, url, ParserState::Port)) fail("port", value);
    return url.port_string();
}

// A value without a leading slash may be a fragment from the middle of a path, so it is parsed
// behind "/-" and the two characters are cut off again: "foo" runs as "/-foo" and returns "foo".
// The "-" keeps a leading ".." from being taken as a dot segment.
std::string canonicalize_pathname(std::string_view value) {
    if (value.empty()) return {};
    const bool leading_slash = value.front() == '/';
    const std::string modified = (leading_slash ? "" : "/-") + std::string(value);
    Url url = dummy_url();
    // The dummy URL already has the path "/"; without clearing it the parsed segments would be
    // added after that one.
    url.path.clear();
    if (!parse_with_override(modified, url, ParserState::PathStart)) fail("pathname", value);
    std::string result = url.pathname();
    // Dot segments can eat the helper prefix: "a/../.." leaves just "/", and substr(2) on that
    // would throw, so the result is empty.
    if (!leading_slash) result = result.size() >= 2 ? result.substr(2) : std::string();
    return result;
}

// Such a path has no segments, so "a/../b" stays as it is, and this function has no failing case.
std::string canonicalize_opaque_pathname(std::string_view value) {
    if (value.empty()) return {};
    // What the opaque path state does to text without "?" or "#".
    return percent_encode(without_tab_or_newline(value), EncodeSet::C0Control);
}

std::string canonicalize_search(std::string_view value) {
    if (value.empty()) return {};
    Url url = dummy_url();
    // Starts the query as present but empty, so that the parser adds to it.
    url.query = std::string();
    if (!parse_with_override(value, url, ParserState::Query)) fail("search", value);
    return url.query.value_or("");
}

std::string canonicalize_hash(std::string_view value) {
    if (value.empty()) return {};
    Url url = dummy_url();
    url.fragment = std::string();
    if (!parse_with_override(value, url, ParserState::Fragment)) fail("hash", value);
    return url.fragment.value_or("");
}

// Recognizes "[", "{[" and "\[" at the start. A lone "[" is too short to count.
bool hostname_pattern_is_ipv6(std::string_view value) {
    if (value.size() < 2) return false;
    return value[0] == '[' || ((value[0] == '{' || value[0] == '\\') && value[1] == '[');
}

// The values in `result` survive where neither the base URL nor `init` supplies one. The base URL
// itself is used up here and is not passed on.
UrlPatternInit process_init(const UrlPatternInit& init, InitType type, UrlPatternInit result) {
    result.base_url.reset();
    std::optional<Url> base;
    if (init.base_url) {
        auto parsed = parse(*init.base_url);
        if (!parsed) throw PatternError{"invalid base URL: " + parsed.error().description};
        base = std::move(parsed).value();
        const bool protocol = init.protocol.has_value(), hostname = init.hostname.has_value();
        const bool port = init.port.has_value(), pathname = init.pathname.has_value();
        const bool search = init.search.has_value(), username = init.username.has_value();
        if (!protocol) result.protocol = process_base_url_string(base->scheme, type);
        // Credentials are inherited for URLs only; a pattern does not take over those of its base.
        if (type != InitType::Pattern && !protocol && !hostname && !port && !username)
            result.username = process_base_url_string(base->username, type);
        if (type != InitType::Pattern && !protocol && !hostname && !port && !username &&
            !init.password)
            result.password = process_base_url_string(base->password, type);
        if (!protocol && !hostname)
            result.hostname = process_base_url_string(base->host.value_or(""), type);
        // Digits or nothing, so there is no pattern syntax to escape.
        if (!protocol && !hostname && !port) result.port = base->port_string();
        if (!protocol && !hostname && !port && !pathname)
            result.pathname = process_base_url_string(base->pathname(), type);
        if (!protocol && !hostname && !port && !pathname && !search)
            result.search = process_base_url_string(base->query.value_or(""), type);
        if (!protocol && !hostname && !port && !pathname && !search && !init.hash)
            result.hash = process_base_url_string(base->fragment.value_or(""), type);
    }
    // Pattern fields are stored as text, because canonicalizing them whole would treat syntax such
    // as ":id" or "*" as literal characters.
    const bool pattern = type == InitType::Pattern;
    if (init.protocol) {
        const std::string stripped = strip_suffix(*init.protocol, ':');
        result.protocol = pattern ? stripped : canonicalize_protocol(stripped);
    }
    if (init.username)
        result.username = pattern ? *init.username : canonicalize_username(*init.username);
    if (init.password)
        result.password = pattern ? *init.password : canonicalize_password(*init.password);
    if (init.hostname)
        result.hostname = pattern ? *init.hostname : canonicalize_hostname(*init.hostname);
    if (init.port) {
        // Uses the protocol settled above, whether given or inherited, to recognize a default
        // port.
        result.port = pattern ? *init.port : canonicalize_port(*init.port, result.protocol);
    }
    if (init.pathname) {
        std::string pathname = *init.pathname;
        // Resolves a relative pathname: base "/a/b" and "c" give "/a/c". An opaque path has no
        // directory to resolve against.
        if (base && !base->has_opaque_path && !is_absolute_pathname(pathname, type)) {
            // Escaped before joining, since the given pathname is already pattern text and must
            // not be escaped with it.
            const std::string base_path = process_base_url_string(base->pathname(), type);
            const auto slash = base_path.rfind('/');
            if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
        }
        if (!pattern) {
            const std::string protocol = result.protocol.value_or("");
            // An unknown protocol is treated like a special one, so dot segments are resolved in
            // that case too.
            pathname = protocol.empty() || is_special_scheme(protocol)
                           ? canonicalize_pathname(pathname)
                           : canonicalize_opaque_pathname(pathname);
        }
        result.pathname = std::move(pathname);
    }
    if (init.search) {
        const std::string stripped = strip_prefix(*init.search, '?');
        result.search = pattern ? stripped : canonicalize_search(stripped);
    }
    if (init.hash) {
        const std::string stripped = strip_prefix(*init.hash, '#');
        result.hash = pattern ? stripped : canonicalize_hash(stripped);
    }
    return result;
}

}  // namespace weburl::pattern
