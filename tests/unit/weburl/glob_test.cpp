// Label glob patterns.

#include "weburl/glob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    const char* pattern;
    std::string label;
    bool matches;
};

TEST(Glob, Table) {
    // The backslash is an ordinary character here, not an escape: the C++ literal "a\\*" is an a,
    // a backslash and a star, so it matches a label that starts with those two characters. In
    // "[a-]" the dash has no upper end and stands for itself.
    const std::vector<Case> cases = {
        {"main", "main", true},
        {"main", "mainx", false},
        {"main", "Main", false},
        {"main", "", false},
        {"", "", true},
        {"*", "", true},
        {"*", "anything at all", true},
        {"m*", "main", true},
        {"m*n", "main", true},
        {"m*n", "mainx", false},
        {"*a*b*c*", "xaybzc", true},
        {"*a*b*c*", "xaybz", false},
        {"?", "", false},
        {"?", "a", true},
        {"ma?n", "main", true},
        {"ma?n", "man", false},
        {"?", "é", true},  // one code point, not one byte
        {"ma[ij]n", "main", true},
        {"ma[ij]n", "mabn", false},
        {"ma[!i]n", "main", false},
        {"ma[!i]n", "maxn", true},
        {"ma[^i]n", "main", false},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[a-]", "-", true},
        {"[]]", "]", true},
        {"[!]]", "]", false},
        {"[!]]", "a", true},
        {"a.b", "a.b", true},  // everything else is literal
        {"a.b", "axb", false},
        {"a\\*", "a\\xyz", true},
        {"(a|b)", "(a|b)", true},
        {"(a|b)", "a", false},
    };
    for (const auto& c : cases) {
        const auto glob = weburl::Glob::create(c.pattern);
        // Fatal, because the next line dereferences the result. A wrong match is not fatal, so the
        // remaining rows still run.
        ASSERT_TRUE(glob.has_value()) << c.pattern;
        EXPECT_EQ(glob->matches(c.label), c.matches) << c.pattern << " on " << c.label;
    }
}

TEST(Glob, UnclosedClassIsAnError) {
    // A "]" right after "[" or "[!" is a member of the class, so "[]" is still open while "[]]" in
    // the table above is complete.
    for (const char* pattern : {"[abc", "a[", "[!", "[]"}) {
        const auto glob = weburl::Glob::create(pattern);
        EXPECT_FALSE(glob.has_value()) << pattern;
        if (!glob) {
            EXPECT_FALSE(glob.error().description.empty());
        }
    }
}

// Many stars against a long label that almost matches: bounded by pattern × label work.
TEST(Glob, NoExponentialBacktracking) {
    const auto glob = weburl::Glob::create("*a*a*a*a*a*a*a*a*a*a*a*a*b");
    ASSERT_TRUE(glob.has_value());
    // No b in the label, so each way of sharing the a's among the stars fails at the last literal.
    // The same label with a b added must match.
    EXPECT_FALSE(glob->matches(std::string(20000, 'a')));
    EXPECT_TRUE(glob->matches(std::string(20000, 'a') + "b"));
}

}  // namespace
