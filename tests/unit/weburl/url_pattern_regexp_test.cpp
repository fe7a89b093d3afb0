// The translation of ECMAScript regexp groups to RE2: each construct keeps its ECMAScript (u flag)
// meaning, or is refused.

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>
#include <vector>

#include "url_pattern_internal.h"

namespace {

using weburl::pattern::PatternError;
using weburl::pattern::translate_regexp;

struct Case {
    std::u32string source;
    bool ignore_case;
    std::vector<std::string> matches;
    std::vector<std::string> rejects;
};

bool full_match(const std::string& re2_source, bool ignore_case, const std::string& text) {
    RE2::Options options;
    options.set_case_sensitive(!ignore_case);
    options.set_log_errors(false);
    const RE2 re(re2_source, options);
    EXPECT_TRUE(re.ok()) << re2_source << ": " << re.error();
    return RE2::FullMatch(text, re);
}

TEST(RegexpTranslation, KeepsEcmascriptMeaning) {
    const std::vector<Case> cases = {
        // "." excludes the four line terminators only.
        {U".", false, {"a", "\t", "\u00e9", "\U0001F600"}, {"\n", "\r", "\u2028", "\u2029", "ab"}},
        // \d \w are ASCII; \s is ECMAScript's whitespace set, Unicode spaces included.
        {U"\\d+", false, {"0123456789"}, {"\u0663", "a"}},
        {U"\\w+", false, {"aZ_9"}, {"\u00e9", "-"}},
        {U"\\s",
         false,
         {" ", "\t", "\v", "\f", "\u00a0", "\u2003", "\u3000", "\ufeff", "\u2028"},
         {"a", "\u200b"}},
        {U"\\S", false, {"a", "\u200b"}, {" ", "\u00a0"}},
        {U"\\W", false, {"-", "\u00e9"}, {"a", "_"}},
        {U"[\\s\\d]+", false, {" 1\u00a02"}, {"a"}},
        {U"[^\\s]", false, {"a"}, {" ", "\u3000"}},
        // With ignoreCase, \w also holds the two code points that fold into it.
        {U"\\w", true, {"k", "K", "\u212a", "\u017f"}, {"-"}},
        {U"\\W", true, {"-"}, {"\u212a", "\u017f", "k"}},
        {U"[^k]", true, {"a"}, {"k", "K", "\u212a"}},
        // Anchors are input anchors (no m flag).
        {U"a$", false, {"a"}, {"a\n"}},
        {U"^a", false, {"a"}, {"\na"}},
        // Escapes.
        {U"\\x41\\u0042\\u{43}\\cJ\\0\\t", false, {std::string("ABC\n") + '\0' + "\t"}, {}},
        {U"\\ud83d\\ude00", false, {"\U0001F600"}, {}},
        {U"\\/\\.\\*\\(\\)\\[\\]\\{\\}\\|\\^\\$\\\\", false, {"/.*()[]{}|^$\\"}, {}},
        // Classes: ranges, negation, "-" at the edges, \b as backspace, [] and [^].
        {U"[a-c-]+", false, {"abc-"}, {"d"}},
        {U"[\\b]", false, {"\b"}, {"b"}},
        {U"[]", false, {}, {"a", ""}},
        {U"[^]", false, {"\n", "a"}, {""}},
        {U"[\\u{1F600}-\\u{1F64F}]", false, {"\U0001F610"}, {"a"}},
        // Quantifiers, lazy forms, alternation, non-capturing groups.
        {U"a{2,3}", false, {"aa", "aaa"}, {"a", "aaaa"}},
        {U"a{2,}", false, {"aaaaa"}, {"a"}},
        {U"(?:ab)+?|c", false, {"abab", "c"}, {"abc"}},
        // Properties that RE2 knows under the same name and meaning.
        {U"\\p{Lu}", false, {"\u00c9"}, {"\u00e9"}},
        {U"\\p{General_Category=Decimal_Number}", false, {"\u0663"}, {"a"}},
        {U"\\p{Script=Greek}+", false, {"\u03b1\u03b2"}, {"a"}},
        {U"[\\p{L}\\d]+", false, {"a\u00e91"}, {"-"}},
        // Case folding is RE2's Unicode simple folding, as the u flag's.
        {U"stra\\u00dfe", true, {"STRA\u00dfE", "stra\u1e9ee"}, {"strasse"}},
    };
    for (const auto& c : cases) {
        const std::string source = weburl::pattern::to_utf8(c.source);
        SCOPED_TRACE(source);
        std::string re2_source;
        try {
            re2_source = translate_regexp(c.source, c.ignore_case);
        } catch (const PatternError& e) {
            FAIL() << e.message;
        }
        for (const auto& text : c.matches)
            EXPECT_TRUE(full_match(re2_source, c.ignore_case, text)) << re2_source;
        for (const auto& text : c.rejects)
            EXPECT_FALSE(full_match(re2_source, c.ignore_case, text)) << re2_source;
    }
}

TEST(RegexpTranslation, RefusesWhatRe2CannotMean) {
    struct Refused {
        std::u32string source;
        bool ignore_case;
        bool unsupported;  // "not supported" rather than an ECMAScript syntax error
    };
    const std::vector<Refused> cases = {
        {U"a(?=b)", false, true},
        {U"a(?!b)", false, true},
        {U"(?<=a)b", false, true},
        {U"(?<!a)b", false, true},
        {U"(?<n>a)", false, true},
        {U"(?:a)\\1", false, true},
        {U"\\k<n>", false, true},
        {U"(?i:a)", false, true},
        {U"[a&&b]", false, true},
        {U"[a--b]", false, true},
        {U"[[a]]", false, true},
        {U"\\ud800", false, true},
        {U"\\p{Greekish}", false, true},
        {U"\\p{C}", false, true},
        {U"\\p{Script_Extensions=Latin}", false, true},
        {U"\\P{Lu}", true, true},
        {U"\\bfoo", true, true},
        {U"a{1001}", false, true},
        {U"a**", false, false},
        {U"*a", false, false},
        {U"a{", false, false},
        {U"a}", false, false},
        {U"]", false, false},
        {U"a{3,2}", false, false},
        {U"[z-a]", false, false},
        {U"[\\d-z]", false, false},
        {U"\\a", false, false},
        {U"\\c1", false, false},
        {U"\\x4", false, false},
        {U"\\u{110000}", false, false},
        {U"(?:a", false, false},
        {U"a)", false, false},
        {U"[abc", false, false},
        {U"\\p{Greek}", false, false},
        {U"^*", false, false},
        {U"\\00", false, false},
    };
    for (const auto& c : cases) {
        const std::string source = weburl::pattern::to_utf8(c.source);
        try {
            const std::string out = translate_regexp(c.source, c.ignore_case);
            ADD_FAILURE() << source << " was accepted as " << out;
        } catch (const PatternError& e) {
            const bool unsupported =
                e.message.find("regular expression not supported") != std::string::npos;
            EXPECT_EQ(unsupported, c.unsupported) << source << ": " << e.message;
        }
    }
}

TEST(RegexpTranslation, AcceptedForms) {
    // \b and \B are kept without ignoreCase (ASCII word boundary in both engines).
    EXPECT_NO_THROW(translate_regexp(U"\\bfoo\\B", false));
    EXPECT_NO_THROW(translate_regexp(U"\\P{Lu}", false));
    EXPECT_NO_THROW(translate_regexp(U"\\p{Any}", false));
}

}  // namespace
