/*
 * Percent-encodes and percent-decodes bytes. Encoding is driven by a 128-entry table built at
 * compile time: each ASCII byte carries a bit for each set that escapes it, while bytes from 0x80
 * are escaped in every set. percent_encode first replaces invalid UTF-8, then hands the bytes one
 * at a time to append_encoded, which looks up the bit and writes either the byte or its escape.
 * percent_decode uses no table and may return bytes that are not UTF-8.
 */
#include <array>
#include <cstdint>
#include <string_view>

#include "percent_encode_set.h"
#include "utf8.h"

namespace weburl {
namespace {

// One bit per set, for each ASCII byte. Each set of the standard contains the previous one,
// except that the fragment and query sets both extend the C0 control set.
enum Bit : std::uint8_t {
    kC0 = 1 << 0,
    kFragment = 1 << 1,
    kQuery = 1 << 2,
    kSpecialQuery = 1 << 3,
    kPath = 1 << 4,
    kUserinfo = 1 << 5,
    kComponent = 1 << 6,
    kForm = 1 << 7,
};

// Each of these masks joins a set with the larger ones that also escape its bytes, so make_table
// names a byte once, at the smallest set that needs it.
constexpr std::uint8_t kFromQuery = kQuery | kSpecialQuery | kPath | kUserinfo | kComponent | kForm;
constexpr std::uint8_t kFromPath = kPath | kUserinfo | kComponent | kForm;
constexpr std::uint8_t kFromUserinfo = kUserinfo | kComponent | kForm;
constexpr std::uint8_t kFromComponent = kComponent | kForm;

constexpr std::array<std::uint8_t, 128> make_table() {
    std::array<std::uint8_t, 128> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = 0xFF;
    t[0x7F] = 0xFF;
    t[' '] = kFragment | kFromQuery;
    t['"'] = kFragment | kFromQuery;
    t['<'] = kFragment | kFromQuery;
    t['>'] = kFragment | kFromQuery;
    t['`'] = kFragment | kFromPath;
    t['#'] = kFromQuery;
    // The apostrophe is in the special query set but not in path, userinfo or component, so none
    // of the kFrom masks fits it.
    t['\''] = kSpecialQuery | kForm;
    for (char c : std::string_view("?{}")) t[static_cast<unsigned char>(c)] = kFromPath;
    for (char c : std::string_view("/:;=@[\\]^|")) t[static_cast<unsigned char>(c)] = kFromUserinfo;
    // "%" is escaped only from the component set on: Path leaves "%20" as it is, while Component
    // turns it into "%2520".
    for (char c : std::string_view("$%&+,")) t[static_cast<unsigned char>(c)] = kFromComponent;
    for (char c : std::string_view("!()~")) t[static_cast<unsigned char>(c)] = kForm;
    return t;
}

constexpr std::array<std::uint8_t, 128> kTable = make_table();

constexpr std::uint8_t bit_of(EncodeSet set) {
    switch (set) {
        case EncodeSet::C0Control:
            return kC0;
        case EncodeSet::Fragment:
            return kFragment;
        case EncodeSet::Query:
            return kQuery;
        case EncodeSet::SpecialQuery:
            return kSpecialQuery;
        case EncodeSet::Path:
            return kPath;
        case EncodeSet::Userinfo:
            return kUserinfo;
        case EncodeSet::Component:
            return kComponent;
        case EncodeSet::FormUrlencoded:
            return kForm;
    }
    return kC0;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

namespace detail {

bool in_encode_set(unsigned char c, EncodeSet set) {
    // The range test comes first because the table has no entries from 0x80 up.
    return c >= 0x80 || (kTable[c] & bit_of(set)) != 0;
}

void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
    if (!in_encode_set(c, set)) {
        out += static_cast<char>(c);
        return;
    }
    constexpr std::string_view kHex = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

}  // namespace detail

std::string percent_encode(std::string_view input, EncodeSet set, bool space_as_plus) {
    std::string valid;
    if (!detail::is_valid_utf8(input)) {
        valid = detail::to_valid_utf8(input);
        input = valid;
    }
    std::string out;
    out.reserve(input.size());
    for (char ch : input) {
        // Tested before the set is consulted, so a space gives "+" whatever the set. With
        // FormUrlencoded "a b+c" becomes "a+b%2Bc", which keeps the two apart.
        if (space_as_plus && ch == ' ') {
            out += '+';
        } else {
            detail::append_encoded(out, static_cast<unsigned char>(ch), set);
        }
    }
    return out;
}

std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // An incomplete or non-hex escape is copied as it stands. Decoded output is not scanned
        // again, so "%2541" gives "%41".
        if (input[i] == '%' && i + 2 < input.size() && hex_value(input[i + 1]) >= 0 &&
            hex_value(input[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
            i += 2;
        } else {
            out += input[i];
        }
    }
    return out;
}

}  // namespace weburl
