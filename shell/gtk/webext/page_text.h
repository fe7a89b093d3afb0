#pragma once
// Whether a page's message, as the web engine converts it to UTF-8, is the page's whole text.
// The engine stops converting at a lone surrogate and hands over what came before, which may
// read as a complete message of its own; such a string is not text and is refused.

#include <glib.h>

#include <cstddef>
#include <string_view>

namespace shell::gtk::page_text {

// UTF-16 code units that valid UTF-8 stands for: one per code point, two beyond U+FFFF.
inline std::size_t utf16_units(std::string_view utf8) {
    std::size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++units;  // not a continuation byte
        if (c >= 0xF0) ++units;           // a four-byte sequence: a surrogate pair
    }
    return units;
}

// `utf8` is the conversion of a script string of `units` UTF-16 code units.
inline bool is_whole_text(std::string_view utf8, std::size_t units) {
    if (utf8.find('\0') != std::string_view::npos) return false;
    if (!g_utf8_validate_len(utf8.data(), utf8.size(), nullptr)) return false;
    return utf16_units(utf8) == units;
}

}  // namespace shell::gtk::page_text
