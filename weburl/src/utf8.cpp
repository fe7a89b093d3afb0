/*
 * Checks, repairs and produces UTF-8. Validation and repair both walk the input through one
 * sequence decoder, which reports either a length to step over or the size of the bad part. The
 * validator stops at the first bad part, while the repairer writes U+FFFD for it and carries on.
 * Encoding a code point is separate and does no checking.
 */
#include "utf8.h"

#include <cstddef>

namespace weburl::detail {
namespace {

// Length of the valid UTF-8 sequence at `pos`, or 0 when the bytes there are invalid; `invalid`
// then holds how many bytes form the maximal invalid subpart (at least 1).
std::size_t sequence_length(std::string_view s, std::size_t pos, std::size_t& invalid) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // tests.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    invalid = 1;
    if (lead < 0x80) return 1;
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        // The narrowed second byte rejects overlong forms after E0 and surrogates after ED: ED A0
        // would start U+D800.
        if (lead == 0xE0) lower = 0xA0;
        if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        // Likewise F0 must not encode anything below U+10000, nor F4 anything above U+10FFFF.
        if (lead == 0xF0) lower = 0x90;
        if (lead == 0xF4) upper = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= needed; ++k) {
        // Input ending mid-sequence is invalid as one unit: a final E2 82 leaves `invalid` at 2.
        if (pos + k >= s.size()) return 0;
        const unsigned char b = byte(pos + k);
        if (b < lower || b > upper) return 0;
        // Only the second byte has a special range; later ones take any continuation byte.
        lower = 0x80;
        upper = 0xBF;
        // Counts accepted bytes only, so in E2 41 the 41 is left to be read again as "A".
        invalid = k + 1;
    }
    return needed + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view input) {
    std::size_t invalid = 0;
    for (std::size_t pos = 0; pos < input.size();) {
        const std::size_t n = sequence_length(input, pos, invalid);
        if (n == 0) return false;
        pos += n;
    }
    return true;
}

std::string to_valid_utf8(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    std::size_t invalid = 0;
    for (std::size_t pos = 0; pos < input.size();) {
        const std::size_t n = sequence_length(input, pos, invalid);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            pos += invalid;
        } else {
            out.append(input, pos, n);
            pos += n;
        }
    }
    return out;
}

// Expects a Unicode scalar value; surrogates and values above 0x10FFFF aren't rejected. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace weburl::detail
