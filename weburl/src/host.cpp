// The host parser: IPv6 in brackets, opaque hosts of non-special URLs, domains (through domain
// to ASCII) and the IPv4 forms that a domain ending in a number takes.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "idna.h"
#include "percent_encode_set.h"
#include "utf8.h"
#include "weburl/url.h"

namespace weburl {
namespace {

// Opaque hosts are tested against this list alone, so other controls such as 0x01 pass here and
// are percent-encoded later. "%" is absent too, which lets an opaque host keep its existing
// escapes.
bool is_forbidden_host_code_point(unsigned char c) {
    switch (c) {
        case 0x00:
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

// Domains are tested after percent-decoding and domain to ASCII, so a "%" found here is a literal
// one, and a decoded "%2F" is caught as "/". Bytes from 0x80 need no test because domain_to_ascii
// returns ASCII.
bool is_forbidden_domain_code_point(unsigned char c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

Failure forbidden(unsigned char c) {
    std::array<char, 8> hex{};
    std::snprintf(hex.data(), hex.size(), "%04X", static_cast<unsigned>(c));
    return Failure{std::string("invalid host: forbidden code point U+") + hex.data()};
}

// ---- IPv4 ----

// Values above this fail in any position, so larger numbers saturate here.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

// The IPv4 number parser; nullopt for failure.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // An empty part is a failure, which makes "1..2" invalid. "0x" passes this test and, with its
    // prefix removed, gives 0.
    if (input.empty()) return std::nullopt;
    int radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        // The rest is read as octal: "010" is 8, and "08" fails because the digit 8 is not below
        // the radix. A lone "0" stays decimal.
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : input) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0 || digit >= radix) return std::nullopt;
        // Saturating at each step keeps the product far from 64-bit overflow however many digits
        // follow: it is at most 2^40 * 16 + 15. Later digits are still checked for validity.
        value = std::min(value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit),
                         kSaturated);
    }
    return value;
}

std::vector<std::string_view> split_on_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = input.find('.', start);
        // When no dot is left, dot - start is a huge count that substr clamps to the end of the
        // input. An empty input gives one empty part, so parts.back() in parse_ipv4 has an element
        // to read.
        parts.push_back(input.substr(start, dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// Decides for parse_domain whether a domain has to be an IPv4 address; once this is true, a
// failure in parse_ipv4 rejects the host. One trailing dot is ignored, so "1.2.3.4." counts.
bool ends_in_a_number(std::string_view input) {
    if (input.empty()) return false;
    std::string_view body = input;
    if (body.back() == '.') {
        body.remove_suffix(1);
        if (body.empty()) return false;
    }
    const std::size_t dot = body.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? body : body.substr(dot + 1);
    // All-digit parts count even when parse_ipv4_number refuses them: "1.09" is true here and then
    // fails in parse_ipv4 instead of passing as a name. The call below adds hex forms such as
    // "0x1f".
    if (!last.empty() &&
        std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return true;
    }
    return parse_ipv4_number(last).has_value();
}

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) out += '.';
    }
    return out;
}

Result<std::string> parse_ipv4(std::string_view input) {
    std::vector<std::string_view> parts = split_on_dots(input);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return Failure{"invalid IPv4 address: more than four parts"};
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        const std::optional<std::uint64_t> n = parse_ipv4_number(part);
        if (!n)
            return Failure{"invalid IPv4 address: the part \"" + std::string(part) +
                           "\" is not a number"};
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return Failure{"invalid IPv4 address: a part other than the last is above 255"};
    }
    const std::size_t free_bytes = 5 - numbers.size();
    if (numbers.back() >= (std::uint64_t{1} << (8 * free_bytes))) {
        return Failure{"invalid IPv4 address: the last part is out of range"};
    }
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return serialize_ipv4(static_cast<std::uint32_t>(address));
}

// ---- IPv6 ----

using Ipv6 = std::array<std::uint16_t, 8>;

int hex_digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Failure ipv6_error(std::string_view why) {
    return Failure{"invalid IPv6 address: " + std::string(why)};
}

// The embedded IPv4 part at the end of an IPv6 address, from `p`; fills two pieces.
Result<> parse_embedded_ipv4(std::string_view in, std::size_t p, Ipv6& address,
                             std::size_t& piece) {
    const auto at = [&](std::size_t i) -> int {
        return i < in.size() ? static_cast<unsigned char>(in[i]) : -1;
    };
    // The four bytes fill two pieces, so 6 is the last index they can start at; a later start
    // would write past the array.
    if (piece > 6) return ipv6_error("no room for an embedded IPv4 address");
    int numbers_seen = 0;
    while (at(p) != -1) {
        if (numbers_seen > 0) {
            if (at(p) != '.' || numbers_seen >= 4)
                return ipv6_error("malformed embedded IPv4 address");
            ++p;
        }
        if (at(p) < '0' || at(p) > '9') return ipv6_error("malformed embedded IPv4 address");
        // -1 means that no digit has been read yet, which tells a plain "0" from a leading zero:
        // "0" is accepted, but a second digit after it fails.
        int value = -1;
        while (at(p) >= '0' && at(p) <= '9') {
            const int digit = at(p) - '0';
            if (value == 0) return ipv6_error("leading zero in an embedded IPv4 part");
            value = value < 0 ? digit : value * 10 + digit;
            if (value > 255) return ipv6_error("embedded IPv4 part above 255");
            ++p;
        }
        // Two parts share a piece, high byte first: 192 and then 168 give 0xC0 and then 0xC0A8.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + value);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
    }
    if (numbers_seen != 4) return ipv6_error("embedded IPv4 address with fewer than four parts");
    return {};
}

Result<Ipv6> parse_ipv6(std::string_view in) {
    Ipv6 address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    const auto at = [&](std::size_t i) -> int {
        return i < in.size() ? static_cast<unsigned char>(in[i]) : -1;
    };
    if (at(p) == ':') {
        if (at(p + 1) != ':') return ipv6_error("a leading \":\" that is not \"::\"");
        p += 2;
        // compress holds the index just after the gap. The piece counted here stays zero, so "::"
        // stands for at least one zero piece.
        compress = ++piece;
    }
    while (at(p) != -1) {
        if (piece == 8) return ipv6_error("more than eight pieces");
        if (at(p) == ':') {
            if (compress) return ipv6_error("more than one \"::\"");
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && hex_digit(at(p)) >= 0) {
            value = value * 0x10 + static_cast<unsigned>(hex_digit(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            if (length == 0) return ipv6_error("embedded IPv4 address without a first part");
            if (auto embedded = parse_embedded_ipv4(in, p - length, address, piece); !embedded) {
                return embedded.error();
            }
            break;
        }
        if (at(p) == ':') {
            ++p;
            if (at(p) == -1) return ipv6_error("a trailing \":\"");
        } else if (at(p) != -1) {
            return ipv6_error("unexpected character");
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    // Moves the pieces read after "::" to the end, last one first, swapping zeros into their
    // place. For "1::2" the loop leaves 1, 0, 2 with compress at 2 and piece at 3; one swap puts
    // the 2 in piece 7, giving 1, 0, 0, 0, 0, 0, 0, 2.
    if (compress) {
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return ipv6_error("fewer than eight pieces");
    }
    return address;
}

std::string serialize_ipv6(const Ipv6& address) {
    // The first longest run of two or more zero pieces is compressed.
    std::optional<std::size_t> compress;
    std::size_t best = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best) {
            best = j - i;
            compress = i;
        }
        i = j == i ? i + 1 : j;
    }
    std::string out = "[";
    bool ignore0 = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        if (compress == i) {
            // The piece before the run has already written its own ":", so one more completes the
            // "::". At index 0 nothing comes before, so both are written. 1, 0, 0, 0, 0, 0, 0, 2
            // gives "[1::2]".
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        std::array<char, 8> hex{};
        std::snprintf(hex.data(), hex.size(), "%x", static_cast<unsigned>(address[i]));
        out += hex.data();
        if (i != 7) out += ':';
    }
    return out + "]";
}

// ---- opaque hosts and domains ----

Result<std::string> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (is_forbidden_host_code_point(static_cast<unsigned char>(c)))
            return forbidden(static_cast<unsigned char>(c));
    }
    std::string out;
    out.reserve(input.size());
    for (char c : input)
        detail::append_encoded(out, static_cast<unsigned char>(c), EncodeSet::C0Control);
    return out;
}

Result<std::string> parse_domain(std::string_view input) {
    // Decoding can produce bytes that are not UTF-8 even from valid input, and domain_to_ascii
    // expects valid UTF-8.
    const std::string domain = detail::to_valid_utf8(percent_decode(input));
    Result<std::string> ascii = detail::domain_to_ascii(domain);
    if (!ascii) return ascii;
    for (char c : *ascii) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c)))
            return forbidden(static_cast<unsigned char>(c));
    }
    if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
    return ascii;
}

}  // namespace

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
    std::string valid;
    if (!detail::is_valid_utf8(input)) {
        valid = detail::to_valid_utf8(input);
        input = valid;
    }
    // Brackets mean IPv6 whatever is_opaque says. The address is rebuilt from its pieces, so
    // different spellings come out alike: "[0:0::1]" becomes "[::1]".
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return ipv6_error("missing \"]\"");
        Result<Ipv6> address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return address.error();
        return serialize_ipv6(*address);
    }
    if (is_opaque) return parse_opaque_host(input);
    if (input.empty()) return Failure{"invalid host: empty host"};
    return parse_domain(input);
}

}  // namespace weburl
