// UTS #46 processing for the URL host parser.
//
// ASCII labels that are not "xn--" labels are only lower-cased: with UseSTD3ASCIIRules off this
// is all that UTS #46 does to them, and the standard allows this shortcut. Other labels go to the
// system's IDNA library, one label at a time, and "xn--" labels are decoded here and must come
// back unchanged through that library (so a label that is not in its valid, normalized form fails).
//
// What the system libraries force, against the standard's UTS #46 options:
// - Linux, libidn2 (IDNA2008 with the UTS #46 mapping, non-transitional): it always checks
//   hyphens (a non-ASCII label that starts or ends with "-" or has "--" in 3rd and 4th place
//   fails, where the standard sets CheckHyphens=false); it rejects code points that IDNA2008
//   disallows but UTS #46 keeps, such as symbols and emoji ("☃", "💩"); and it limits a label to
//   63 bytes once encoded (VerifyDnsLength is off in the standard). Hosts that are pure ASCII
//   are not affected.
// - Labels go to the library one by one (so that its domain-level limits stay out of the way),
//   so the Bidi rule is checked within each label but not across the labels of the domain.
// - Windows, IdnToAscii: it has no non-transitional mode, so deviation characters are mapped
//   the transitional way ("faß" gives "fass", a zero-width joiner is dropped) and an "xn--" label
//   that decodes to one of them ("xn--zca", ß) fails the round trip; it has its own label length
//   limit. It does not check hyphens and keeps symbols, as the standard does.

#include "idna.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "utf8.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <idn2.h>

#include <cstdlib>
#endif

namespace weburl::detail {
namespace {

// Punycode labels longer than DNS allows could never pass the system library's round trip; the
// limit also keeps decoding (quadratic in the label) cheap.
constexpr std::size_t kMaxPunycodeLabel = 63;
// A Unicode label longer than this cannot map to a label of 63 bytes but for ignored code points.
constexpr std::size_t kMaxUnicodeLabel = 1024;

struct PlatformResult {
    std::optional<std::string> ascii;
    std::string reason;
};

#ifdef _WIN32

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

PlatformResult platform_to_ascii(std::string_view label) {
    const std::wstring wide = widen(label);
    if (wide.empty()) return {std::string(), {}};
    const int n = IdnToAscii(0, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
    if (n <= 0) return {std::nullopt, "IdnToAscii error " + std::to_string(GetLastError())};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    if (IdnToAscii(0, wide.data(), static_cast<int>(wide.size()), out.data(), n) <= 0) {
        return {std::nullopt, "IdnToAscii error " + std::to_string(GetLastError())};
    }
    std::string ascii;
    for (wchar_t ch : out) {
        if (ch == L'\0') break;
        if (ch > 0x7F) return {std::nullopt, "IdnToAscii gave a non-ASCII result"};
        ascii += static_cast<char>(ch);
    }
    return {ascii, {}};
}

#else

PlatformResult platform_to_ascii(std::string_view label) {
    const std::string input(label);
    char* output = nullptr;
    const int rc = idn2_to_ascii_8z(input.c_str(), &output, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    PlatformResult result;
    if (rc == IDN2_OK && output != nullptr) {
        result.ascii = output;
    } else {
        result.reason = idn2_strerror(rc);
    }
    std::free(output);
    return result;
}

#endif

bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

bool starts_with_xn(std::string_view label) {
    return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
           label[2] == '-' && label[3] == '-';
}

bool has_punycode_label(std::string_view domain) {
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = domain.find('.', start);
        if (starts_with_xn(domain.substr(start, dot - start))) return true;
        if (dot == std::string_view::npos) return false;
        start = dot + 1;
    }
}

// RFC 3492 decoding of the part after "xn--"; nullopt when it is not valid Punycode.
std::optional<std::u32string> punycode_decode(std::string_view input) {
    constexpr std::uint32_t kBase = 36, kTmin = 1, kTmax = 26, kSkew = 38, kDamp = 700;
    constexpr std::uint32_t kMax = 0x7FFFFFFF;
    const auto adapt = [&](std::uint32_t delta, std::uint32_t points, bool first) {
        delta = first ? delta / kDamp : delta / 2;
        delta += delta / points;
        std::uint32_t k = 0;
        while (delta > ((kBase - kTmin) * kTmax) / 2) {
            delta /= kBase - kTmin;
            k += kBase;
        }
        return k + (kBase - kTmin + 1) * delta / (delta + kSkew);
    };
    const auto digit_of = [](char c) -> int {
        if (c >= 'a' && c <= 'z') return c - 'a';
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= '0' && c <= '9') return c - '0' + 26;
        return -1;
    };
    std::u32string out;
    const std::size_t delimiter = input.rfind('-');
    std::size_t in = 0;
    if (delimiter != std::string_view::npos) {
        for (std::size_t i = 0; i < delimiter; ++i) out += static_cast<char32_t>(input[i]);
        in = delimiter + 1;
    }
    std::uint32_t n = 128, i = 0, bias = 72;
    while (in < input.size()) {
        const std::uint32_t old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = kBase;; k += kBase) {
            if (in >= input.size()) return std::nullopt;
            const int digit = digit_of(input[in++]);
            if (digit < 0) return std::nullopt;
            const auto d = static_cast<std::uint32_t>(digit);
            if (d > (kMax - i) / w) return std::nullopt;
            i += d * w;
            const std::uint32_t t = k <= bias ? kTmin : (k >= bias + kTmax ? kTmax : k - bias);
            if (d < t) break;
            if (w > kMax / (kBase - t)) return std::nullopt;
            w *= kBase - t;
        }
        const auto points = static_cast<std::uint32_t>(out.size() + 1);
        bias = adapt(i - old_i, points, old_i == 0);
        if (i / points > kMax - n) return std::nullopt;
        n += i / points;
        i %= points;
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        out.insert(out.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    return out;
}

Result<std::string> fail(std::string_view label, std::string_view why) {
    return Failure{"invalid host: domain to ASCII failed for the label \"" + std::string(label) +
                   "\" (" + std::string(why) + ")"};
}

Result<std::string> punycode_label_to_ascii(const std::string& label) {
    if (label.size() > kMaxPunycodeLabel) return fail(label, "label too long");
    const std::optional<std::u32string> decoded =
        punycode_decode(std::string_view(label).substr(4));
    if (!decoded) return fail(label, "invalid Punycode");
    if (std::all_of(decoded->begin(), decoded->end(), [](char32_t c) { return c < 0x80; })) {
        return fail(label, "Punycode label without non-ASCII code points");
    }
    std::string unicode;
    for (char32_t c : *decoded) append_utf8(unicode, c);
    const PlatformResult back = platform_to_ascii(unicode);
    if (!back.ascii) return fail(label, back.reason);
    if (*back.ascii != label)
        return fail(label, "Punycode label not in its valid, normalized form");
    return label;
}

Result<std::string> label_to_ascii(std::string_view label) {
    if (is_ascii(label)) {
        std::string lower = ascii_lowercase(label);
        return starts_with_xn(lower) ? punycode_label_to_ascii(lower) : Result<std::string>(lower);
    }
    if (label.size() > kMaxUnicodeLabel) return fail(label.substr(0, 64), "label too long");
    const PlatformResult result = platform_to_ascii(label);
    if (!result.ascii) return fail(label, result.reason);
    return ascii_lowercase(*result.ascii);
}

// UTS #46 maps the ideographic and full-width full stops to "."; labels are split on all four.
std::string map_full_stops(std::string_view domain) {
    std::string out;
    out.reserve(domain.size());
    for (std::size_t i = 0; i < domain.size(); ++i) {
        const std::string_view rest = domain.substr(i);
        if (rest.starts_with("\xE3\x80\x82") || rest.starts_with("\xEF\xBC\x8E") ||
            rest.starts_with("\xEF\xBD\xA1")) {
            out += '.';
            i += 2;
        } else {
            out += domain[i];
        }
    }
    return out;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
    std::string result;
    if (is_ascii(domain) && !has_punycode_label(domain)) {
        result = ascii_lowercase(domain);
    } else {
        const std::string mapped = map_full_stops(domain);
        std::size_t start = 0;
        while (true) {
            const std::size_t dot = mapped.find('.', start);
            const std::string_view label = std::string_view(mapped).substr(start, dot - start);
            Result<std::string> ascii = label_to_ascii(label);
            if (!ascii) return ascii.error();
            result += *ascii;
            if (dot == std::string::npos) break;
            result += '.';
            start = dot + 1;
        }
    }
    if (result.empty()) return Failure{"invalid host: the domain is empty after domain to ASCII"};
    return result;
}

}  // namespace weburl::detail
