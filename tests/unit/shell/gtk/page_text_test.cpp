/*
 * Checks that a text received as UTF-8 is accepted only if its bytes are well formed, hold no NUL
 * and stand for as many UTF-16 units as the script's string had.
 */
#include "webext/page_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using shell::gtk::page_text::is_whole_text;
using shell::gtk::page_text::utf16_units;

struct TextCase {
    const char* name;
    std::string utf8;
    std::size_t script_units;  // the length of the string the page passed
    bool whole;
};

TEST(PageText, AcceptsOnlyTheWholeTextOfTheScriptString) {
    // "été" takes five bytes but three units, and a character outside the basic plane takes four
    // bytes and two units. The JSON text has 11 units, so a script length of 12 shows that
    // something was lost.
    const TextCase cases[] = {
        {"empty", "", 0, true},
        {"ascii", R"({"cmd":"x"})", 11, true},
        {"two-byte", "\xC3\xA9t\xC3\xA9", 3, true},
        {"three-byte", "\xE2\x82\xAC", 1, true},
        {"surrogate pair", "\xF0\x9F\x98\x80", 2, true},
        // The engine stopped at a lone surrogate: what came before is not the page's text.
        {"cut at a lone surrogate", R"({"cmd":"x"})", 12, false},
        {"nothing before a lone surrogate", "", 1, false},
        {"nul", std::string("a\0b", 3), 3, false},
        {"surrogate encoded as three bytes", "\xED\xA0\x80", 1, false},
        {"overlong", "\xC0\xAF", 1, false},
        {"truncated sequence", "\xE2\x82", 1, false},
        {"stray continuation", "\x80", 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_whole_text(c.utf8, c.script_units), c.whole) << c.name;
    }
}

TEST(PageText, CountsCodeUnitsAsScriptsDo) {
    EXPECT_EQ(utf16_units("abc"), 3u);
    // Nine bytes: one unit for the two-byte character, one for the three-byte one and two for the
    // four-byte one.
    EXPECT_EQ(utf16_units("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4u);
}

}  // namespace
