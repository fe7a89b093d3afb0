// URL records: the serializer, the URL API's getters, origins and the userinfo setters.

#include <array>
#include <string_view>

#include "percent_encode_set.h"
#include "weburl/origin.h"
#include "weburl/url.h"

namespace weburl {
namespace {

// An absent port here means the scheme is special but has no default, as with "file"; a scheme
// that isn't special has no entry at all.
struct SpecialScheme {
    std::string_view name;
    std::optional<std::uint16_t> port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

// Compares bytes exactly, so the scheme must arrive in lower case and without its colon: "HTTP"
// and "http:" both give nullptr. The returned pointer refers to the static table and stays valid.
const SpecialScheme* find_special(std::string_view scheme) {
    for (const SpecialScheme& s : kSpecialSchemes) {
        if (s.name == scheme) return &s;
    }
    return nullptr;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
    return find_special(scheme) != nullptr;
}

// An empty result has two meanings, a scheme outside the table or "file"; is_special_scheme()
// tells them apart.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    const SpecialScheme* s = find_special(scheme);
    return s ? s->port : std::nullopt;
}

bool Url::is_special() const {
    return is_special_scheme(scheme);
}

bool Url::cannot_have_username_password_port() const {
    // The null test must come first, because host->empty() dereferences the optional.
    return !host || host->empty() || scheme == "file";
}

std::string Url::serialize(bool exclude_fragment) const {
    std::string out = scheme + ":";
    if (host) {
        out += "//";
        if (includes_credentials()) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out += "@";
        }
        out += *host;
        // Writes whatever port is stored, without comparing it to default_port().
        if (port) out += ":" + std::to_string(*port);
    } else if (!has_opaque_path && path.size() > 1 && path[0].empty()) {
        // Keeps "web+demo:/.//not-a-host/" from reading back as a URL with a host.
        out += "/.";
    }
    out += pathname();
    // Tests presence, not length: an empty but present query still leaves its "?", whereas
    // search() returns "" for it. The fragment and hash() differ in the same way.
    if (query) out += "?" + *query;
    if (!exclude_fragment && fragment) out += "#" + *fragment;
    return out;
}

std::string Url::origin() const {
    return origin_of(*this).serialize();
}

std::string Url::protocol() const {
    return scheme + ":";
}

std::string Url::host_port() const {
    if (!host) return "";
    if (!port) return *host;
    return *host + ":" + std::to_string(*port);
}

std::string Url::hostname() const {
    return host.value_or("");
}

std::string Url::port_string() const {
    return port ? std::to_string(*port) : "";
}

// Each segment gets a leading slash, so an empty list gives "", {""} gives "/" and {"a", ""} gives
// "/a/". The first loop counts that slash per segment, so the string is allocated once.
std::string Url::pathname() const {
    if (has_opaque_path) return opaque_path;
    std::size_t size = 0;
    for (const std::string& segment : path) size += segment.size() + 1;
    std::string out;
    out.reserve(size);
    for (const std::string& segment : path) {
        out += '/';
        out += segment;
    }
    return out;
}

std::string Url::search() const {
    return query && !query->empty() ? "?" + *query : "";
}

std::string Url::hash() const {
    return fragment && !fragment->empty() ? "#" + *fragment : "";
}

// Takes the raw name and stores it encoded, since serialize() copies the field unchanged.
// cannot_have_username_password_port() isn't consulted here, so that check rests with the caller.
void set_username(Url& url, std::string_view username) {
    url.username = percent_encode(username, EncodeSet::Userinfo);
}

void set_password(Url& url, std::string_view password) {
    url.password = percent_encode(password, EncodeSet::Userinfo);
}

}  // namespace weburl
