// What a data: URL holds.
#include "shell/data_url.h"

#include <cctype>

namespace shell {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%41" passes, "%4" is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter A. The loop's own step passes the percent sign,
        // the line below the two digits.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Each character adds six bits, and a byte leaves as soon as eight are waiting. "TWE=" brings 18
// bits: two bytes, "Ma", and two spare bits that are dropped. Decoding stops at the first "=", and
// missing padding is accepted.
std::optional<std::string> base64_decoded(std::string_view text) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        const int value = base64_value(c);
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The prefix must be given in lower case, as only `text` is lowered.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> data_url_content(std::string_view url) {
    if (!starts_with_ignoring_case(url, "data:")) return std::nullopt;
    const auto comma = url.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view header = url.substr(5, comma - 5);
    // Percent signs are decoded before base64, so a "+" written as %2B reaches the base64 decoder
    // as "+".
    auto payload = percent_decoded(url.substr(comma + 1));
    if (!payload) return std::nullopt;
    // The length check keeps the subtraction below from wrapping around on a short header.
    const bool base64 = header.size() >= 7 &&
                        starts_with_ignoring_case(header.substr(header.size() - 7), ";base64");
    return base64 ? base64_decoded(*payload) : payload;
}

bool data_url_carries(std::string_view url, std::string_view identity) {
    // An empty string is found in any content, so without this line every readable data URL would
    // match.
    if (identity.empty()) return false;
    const auto content = data_url_content(url);
    return content && content->find(identity) != std::string::npos;
}

}  // namespace shell
