// URL Pattern: tables of patterns and inputs and what the standard's algorithms make of them.

#include "weburl/url_pattern.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using weburl::UrlPattern;
using weburl::UrlPatternInit;
using weburl::UrlPatternInput;

using Fields = std::initializer_list<std::pair<std::string, std::string>>;

UrlPatternInit init(Fields fields) {
    UrlPatternInit result;
    for (const auto& [name, value] : fields) {
        if (name == "protocol") result.protocol = value;
        if (name == "username") result.username = value;
        if (name == "password") result.password = value;
        if (name == "hostname") result.hostname = value;
        if (name == "port") result.port = value;
        if (name == "pathname") result.pathname = value;
        if (name == "search") result.search = value;
        if (name == "hash") result.hash = value;
        if (name == "baseURL") result.base_url = value;
    }
    return result;
}

std::map<std::string, std::string> components(const UrlPattern& p) {
    return {{"protocol", p.protocol()}, {"username", p.username()}, {"password", p.password()},
            {"hostname", p.hostname()}, {"port", p.port()},         {"pathname", p.pathname()},
            {"search", p.search()},     {"hash", p.hash()}};
}

weburl::Result<UrlPattern> make(const UrlPatternInput& input, const char* base = nullptr,
                                bool ignore_case = false) {
    return UrlPattern::create(input, base ? std::optional<std::string_view>(base) : std::nullopt,
                              weburl::UrlPatternOptions{ignore_case});
}

// Construction: the component pattern strings that come out, "*" where the input is silent.
struct ConstructCase {
    UrlPatternInput input;
    const char* base;
    std::vector<std::pair<std::string, std::string>> expected;  // components other than "*"
};

TEST(UrlPattern, ConstructionAndCanonicalization) {
    const std::vector<ConstructCase> cases = {
        {"https://example.com/books/:id",
         nullptr,
         {{"protocol", "https"},
          {"hostname", "example.com"},
          {"port", ""},
          {"pathname", "/books/:id"}}},
        // The default port of a special scheme is dropped; the host is lowercased.
        {"https://EXAMPLE.com:443/",
         nullptr,
         {{"protocol", "https"}, {"hostname", "example.com"}, {"port", ""}, {"pathname", "/"}}},
        {"https://example.com:8080/a?q=1#frag",
         nullptr,
         {{"protocol", "https"},
          {"hostname", "example.com"},
          {"port", "8080"},
          {"pathname", "/a"},
          {"search", "q=1"},
          {"hash", "frag"}}},
        // An unescaped ":" before a name starts a named group: "\\:" separates the password.
        {"https://user\\:pass@example.com/",
         nullptr,
         {{"protocol", "https"},
          {"username", "user"},
          {"password", "pass"},
          {"hostname", "example.com"},
          {"port", ""},
          {"pathname", "/"}}},
        // A relative pattern takes protocol, host and port from its base, not the search.
        {"/foo/:bar",
         "https://example.com/x?q#h",
         {{"protocol", "https"},
          {"hostname", "example.com"},
          {"port", ""},
          {"pathname", "/foo/:bar"}}},
        {init({{"pathname", "foo"}, {"baseURL", "https://example.com/a/b"}}),
         nullptr,
         {{"protocol", "https"},
          {"hostname", "example.com"},
          {"port", ""},
          {"pathname", "/a/foo"}}},
        {init({{"pathname", "/foo/bar"}}), nullptr, {{"pathname", "/foo/bar"}}},
        // Opaque paths: a non-special scheme gives the pathname no segment structure.
        {"data\\:foo*",
         nullptr,
         {{"protocol", "data"}, {"hostname", ""}, {"port", ""}, {"pathname", "foo*"}}},
        {"mailto:*@example.com",
         nullptr,
         {{"protocol", "mailto"}, {"hostname", ""}, {"port", ""}, {"pathname", "*@example.com"}}},
        {"https://user:pass@example.com/",
         nullptr,
         {{"protocol", "https"},
          {"username", "user:pass"},
          {"hostname", "example.com"},
          {"port", ""},
          {"pathname", "/"}}},
        // Fixed text goes through the URL parser's encoders.
        {init({{"pathname", "/café"}}), nullptr, {{"pathname", "/caf%C3%A9"}}},
        {init({{"pathname", "/a/../b"}}), nullptr, {{"pathname", "/b"}}},
        {init({{"search", "?q=a b"}}), nullptr, {{"search", "q=a%20b"}}},
        {init({{"hash", "#a b"}}), nullptr, {{"hash", "a%20b"}}},
        {init({{"username", "a b"}}), nullptr, {{"username", "a%20b"}}},
        {init({{"protocol", "HTTP:"}}), nullptr, {{"protocol", "http"}}},
        {init({{"protocol", "http"}, {"port", "80"}}),
         nullptr,
         {{"protocol", "http"}, {"port", ""}}},
        // Without its protocol a port is not anyone's default port.
        {init({{"protocol", "http"}, {"port", "443"}}),
         nullptr,
         {{"protocol", "http"}, {"port", "443"}}},
        {init({{"port", "443"}}), nullptr, {{"port", "443"}}},
        {"http://h:443/",
         nullptr,
         {{"protocol", "http"}, {"hostname", "h"}, {"port", "443"}, {"pathname", "/"}}},
        // A hostname without a port asks for the default port; the other components stay "*".
        {"https://ostrelia.tolva.fr/*",
         nullptr,
         {{"protocol", "https"},
          {"hostname", "ostrelia.tolva.fr"},
          {"port", ""},
          {"pathname", "/*"}}},
        {init({{"hostname", "EXAMPLE.com"}}), nullptr, {{"hostname", "example.com"}}},
        {init({{"hostname", "bücher.example"}}), nullptr, {{"hostname", "xn--bcher-kva.example"}}},
        {init({{"hostname", "[\\:\\:AB]"}}), nullptr, {{"hostname", "[\\:\\:ab]"}}},
        // Pattern strings are normalized as the standard generates them.
        {init({{"pathname", "/(.*)"}}), nullptr, {{"pathname", "/*"}}},
        {init({{"pathname", "/foo{/:bar}?"}}), nullptr, {{"pathname", "/foo/:bar?"}}},
        {init({{"pathname", "/foo/{:bar}?"}}), nullptr, {{"pathname", "/foo/{:bar}?"}}},
        {init({{"pathname", "/foo\\:bar"}}), nullptr, {{"pathname", "/foo\\:bar"}}},
        {init({{"pathname", "/{foo}"}}), nullptr, {{"pathname", "/foo"}}},
        {init({{"pathname", "/(\\d+)"}}), nullptr, {{"pathname", "/(\\d+)"}}},
        {init({{"hostname", "{*.}?example.com"}}), nullptr, {{"hostname", "{*.}?example.com"}}},
    };
    for (const auto& c : cases) {
        const auto p = make(c.input, c.base);
        ASSERT_TRUE(p.has_value())
            << (std::holds_alternative<std::string>(c.input) ? std::get<std::string>(c.input)
                                                             : "(dictionary)")
            << ": " << p.error().description;
        std::map<std::string, std::string> expected = {
            {"protocol", "*"}, {"username", "*"}, {"password", "*"}, {"hostname", "*"},
            {"port", "*"},     {"pathname", "*"}, {"search", "*"},   {"hash", "*"}};
        for (const auto& [name, value] : c.expected) expected[name] = value;
        EXPECT_EQ(components(*p), expected);
    }
}

TEST(UrlPattern, ConstructionErrors) {
    const std::vector<std::pair<UrlPatternInput, const char*>> cases = {
        {"/foo", nullptr},                                      // relative without a base
        {init({{"pathname", "/foo"}}), "https://example.com"},  // dictionary with a base argument
        {init({{"baseURL", "not a url"}, {"pathname", "/a"}}), nullptr},
        {init({{"hostname", "bad hostname"}}), nullptr},
        {init({{"hostname", "bad/hostname"}}), nullptr},
        {init({{"hostname", "[::1"}}), nullptr},  // ":" starts a name that is missing
        {init({{"hostname", "[\\:\\:xyz]"}}), nullptr},
        {init({{"port", "abc"}}), nullptr},
        {init({{"port", "8080abc"}}), nullptr},
        {init({{"port", "99999"}}), nullptr},
        {init({{"protocol", "ht tp"}}), nullptr},
        {init({{"pathname", "/:id/:id"}}), nullptr},  // duplicate group name
        {init({{"pathname", "/(foo"}}), nullptr},     // unterminated regexp group
        {init({{"pathname", "/()"}}), nullptr},       // empty regexp group
        {init({{"pathname", "/(?a)"}}), nullptr},     // a group may not start with "?"
        {init({{"pathname", "/{foo"}}), nullptr},     // unclosed { }
        {init({{"pathname", "/{a{b}}"}}), nullptr},   // { } do not nest
        {init({{"pathname", "/:"}}), nullptr},        // a name is required after ":"
        {init({{"pathname", "/foo\\"}}), nullptr},    // a trailing backslash escapes nothing
        {init({{"pathname", "/(café)"}}), nullptr},   // regexp groups are ASCII
        {init({{"pathname", std::string(9000, 'a')}}), nullptr},
    };
    for (const auto& [input, base] : cases) {
        const auto p = make(input, base);
        EXPECT_FALSE(p.has_value())
            << (std::holds_alternative<std::string>(input) ? std::get<std::string>(input)
                                                           : "(dictionary)");
        if (!p) {
            EXPECT_FALSE(p.error().description.empty());
        }
    }
}

// Regular expressions that RE2 cannot run with their ECMAScript meaning fail construction.
TEST(UrlPattern, UnsupportedRegexpIsAConstructionError) {
    const std::vector<std::string> pathnames = {
        "/(a(?=b))",  "/(a(?!b))", "/((?<=a)b)", "/((?<!a)b)", "/(a\\1)",
        "/((?<n>a))", "/([a&&b])", "/([[a]])",   "/(a{1001})",
    };
    for (const auto& pathname : pathnames) {
        const auto p = make(init({{"pathname", pathname}}));
        ASSERT_FALSE(p.has_value()) << pathname;
        EXPECT_NE(p.error().description.find("regular expression not supported"), std::string::npos)
            << pathname << ": " << p.error().description;
    }
}

// exec: the groups of one component of the result; "-" means no match.
using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;
struct ExecCase {
    UrlPatternInput pattern;
    UrlPatternInput input;
    const char* input_base;
    std::string component;
    std::optional<Groups> groups;  // no value: no match
    bool ignore_case = false;
};

const weburl::UrlPatternComponentResult& component(const weburl::UrlPatternResult& r,
                                                   const std::string& name) {
    if (name == "protocol") return r.protocol;
    if (name == "username") return r.username;
    if (name == "password") return r.password;
    if (name == "hostname") return r.hostname;
    if (name == "port") return r.port;
    if (name == "search") return r.search;
    if (name == "hash") return r.hash;
    return r.pathname;
}

TEST(UrlPattern, ExecGroups) {
    const auto none = std::optional<std::string>();
    const std::vector<ExecCase> cases = {
        {"https://example.com/books/:id", "https://example.com/books/123", nullptr, "pathname",
         Groups{{"id", "123"}}},
        {"https://example.com/books/:id", "https://example.com/books/1/2", nullptr, "pathname",
         std::nullopt},
        {"https://example.com/books/:id", "http://example.com/books/1", nullptr, "pathname",
         std::nullopt},
        {"https://*.example.com/*", "https://a.b.example.com/x/y", nullptr, "hostname",
         Groups{{"0", "a.b"}}},
        {"https://*.example.com/*", "https://a.b.example.com/x/y", nullptr, "pathname",
         Groups{{"0", "x/y"}}},
        {"https://*.example.com/*", "https://example.com/x", nullptr, "hostname", std::nullopt},
        // Modifiers; an unmatched optional group has no value.
        {init({{"pathname", "/foo/:bar?"}}), init({{"pathname", "/foo"}}), nullptr, "pathname",
         Groups{{"bar", none}}},
        {init({{"pathname", "/foo/:bar?"}}), init({{"pathname", "/foo/"}}), nullptr, "pathname",
         std::nullopt},
        {init({{"pathname", "/foo/:bar+"}}), init({{"pathname", "/foo/a/b"}}), nullptr, "pathname",
         Groups{{"bar", "a/b"}}},
        {init({{"pathname", "/foo/:bar+"}}), init({{"pathname", "/foo"}}), nullptr, "pathname",
         std::nullopt},
        {init({{"pathname", "/foo/:bar*"}}), init({{"pathname", "/foo"}}), nullptr, "pathname",
         Groups{{"bar", none}}},
        {init({{"pathname", "/foo/:bar*"}}), init({{"pathname", "/foo/a/b/c"}}), nullptr,
         "pathname", Groups{{"bar", "a/b/c"}}},
        {init({{"pathname", "/foo/*?"}}), init({{"pathname", "/foo"}}), nullptr, "pathname",
         Groups{{"0", none}}},
        // Regular-expression groups, named and numbered.
        {init({{"pathname", "/(\\d+)"}}), init({{"pathname", "/42"}}), nullptr, "pathname",
         Groups{{"0", "42"}}},
        {init({{"pathname", "/(\\d+)"}}), init({{"pathname", "/4x"}}), nullptr, "pathname",
         std::nullopt},
        {init({{"pathname", "/:id(\\d+)/:rest(a|b)"}}), init({{"pathname", "/7/b"}}), nullptr,
         "pathname", Groups{{"id", "7"}, {"rest", "b"}}},
        {init({{"pathname", "/([^/]+)/(.*)"}}), init({{"pathname", "/a/b/c"}}), nullptr, "pathname",
         Groups{{"0", "a"}, {"1", "b/c"}}},
        // { } groups and segment wildcards that stop at the delimiter.
        {init({{"pathname", "/foo{/:bar}?"}}), init({{"pathname", "/foo/x"}}), nullptr, "pathname",
         Groups{{"bar", "x"}}},
        {init({{"pathname", "/{a}?b"}}), init({{"pathname", "/ab"}}), nullptr, "pathname",
         Groups{}},
        {init({{"pathname", "/{a}?b"}}), init({{"pathname", "/b"}}), nullptr, "pathname", Groups{}},
        {init({{"pathname", "/:name.:ext"}}), init({{"pathname", "/file.tar.gz"}}), nullptr,
         "pathname", Groups{{"name", "file"}, {"ext", "tar.gz"}}},
        {init({{"hostname", "{*.}?example.com"}}), init({{"hostname", "example.com"}}), nullptr,
         "hostname", Groups{{"0", none}}},
        {init({{"hostname", ":sub.example.com"}}), init({{"hostname", "a.b.example.com"}}), nullptr,
         "hostname", std::nullopt},
        {"http{s}?://example.com/", "http://example.com/", nullptr, "protocol", Groups{}},
        {"http{s}?://example.com/", "https://example.com/", nullptr, "protocol", Groups{}},
        {"http{s}?://example.com/", "ftp://example.com/", nullptr, "protocol", std::nullopt},
        // Escaped syntax characters are plain text.
        {init({{"pathname", "/a\\*b"}}), init({{"pathname", "/a*b"}}), nullptr, "pathname",
         Groups{}},
        {init({{"pathname", "/a\\*b"}}), init({{"pathname", "/axxb"}}), nullptr, "pathname",
         std::nullopt},
        // Default ports, the base URL of exec, canonicalization of a dictionary input.
        {"https://example.com:443/", "https://example.com/", nullptr, "port", Groups{}},
        {"http://h:443/", "http://h:443/", nullptr, "port", Groups{}},
        {"http://h:443/", "http://h/", nullptr, "port", std::nullopt},
        {init({{"port", "443"}}), init({{"port", "443"}}), nullptr, "port", Groups{}},
        {init({{"hostname", "[\\:\\:1]"}}), init({{"hostname", "[::1]"}}), nullptr, "hostname",
         Groups{}},
        {"https://example.com/foo/*", "bar", "https://example.com/foo/", "pathname",
         Groups{{"0", "bar"}}},
        {init({{"hostname", "example.com"}}), init({{"hostname", "EXAMPLE.COM"}}), nullptr,
         "hostname", Groups{}},
        {init({{"pathname", "/café"}}), init({{"pathname", "/café"}}), nullptr, "pathname",
         Groups{}},
        {init({{"pathname", "/a/:b"}}),
         init({{
                   "pathname",
                   "c",
               },
               {"baseURL", "https://x.org/a/"}}),
         nullptr, "pathname", Groups{{"b", "c"}}},
        {"https://[\\:\\:1]:8080/*", "https://[::1]:8080/x", nullptr, "hostname", Groups{}},
        // Opaque paths.
        {"data\\:text/plain,*", "data:text/plain,hello", nullptr, "pathname",
         Groups{{"0", "hello"}}},
        {"mailto:*@example.com", "mailto:someone@example.com", nullptr, "pathname",
         Groups{{"0", "someone"}}},
        // Input that cannot be a URL is no match rather than an error.
        {"https://example.com/*", "not a url", nullptr, "pathname", std::nullopt},
        {"https://example.com/*", "/relative", "also not a url", "pathname", std::nullopt},
        // ignoreCase applies to the pathname, search and hash.
        {init({{"pathname", "/FOO/:x"}}), init({{"pathname", "/foo/Bar"}}), nullptr, "pathname",
         std::nullopt},
        {init({{"pathname", "/FOO/:x"}}), init({{"pathname", "/foo/Bar"}}), nullptr, "pathname",
         Groups{{"x", "Bar"}}, true},
        {init({{"search", "Q=(\\w+)"}}), init({{"search", "q=Abc"}}), nullptr, "search",
         Groups{{"0", "Abc"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::holds_alternative<std::string>(c.pattern)
                         ? std::get<std::string>(c.pattern)
                         : "(dictionary pattern)");
        const auto p = make(c.pattern, nullptr, c.ignore_case);
        ASSERT_TRUE(p.has_value()) << p.error().description;
        const auto result = p->exec(
            c.input, c.input_base ? std::optional<std::string_view>(c.input_base) : std::nullopt);
        ASSERT_TRUE(result.has_value()) << result.error().description;
        EXPECT_EQ(p->test(c.input, c.input_base ? std::optional<std::string_view>(c.input_base)
                                                : std::nullopt),
                  c.groups.has_value());
        if (!c.groups) {
            EXPECT_FALSE(result->has_value());
            continue;
        }
        ASSERT_TRUE(result->has_value());
        EXPECT_EQ(component(**result, c.component).groups, *c.groups);
    }
}

TEST(UrlPattern, ExecResultHoldsInputsAndEveryComponent) {
    const auto p = make("https://example.com/:a");
    ASSERT_TRUE(p.has_value());
    const auto result = p->exec(std::string("x"), std::string_view("https://example.com/"));
    ASSERT_TRUE(result.has_value() && result->has_value());
    const auto& r = **result;
    ASSERT_EQ(r.inputs.size(), 2u);
    EXPECT_EQ(std::get<std::string>(r.inputs[0]), "x");
    EXPECT_EQ(std::get<std::string>(r.inputs[1]), "https://example.com/");
    EXPECT_EQ(r.protocol.input, "https");
    EXPECT_EQ(r.hostname.input, "example.com");
    EXPECT_EQ(r.pathname.input, "/x");
    EXPECT_EQ(r.search.input, "");
    // A wildcard component matches the empty input with an empty group.
    EXPECT_EQ(r.search.groups, (Groups{{"0", std::string()}}));
}

TEST(UrlPattern, ExecWithDictionaryAndBaseIsAnError) {
    const auto p = make(init({{"pathname", "/a"}}));
    ASSERT_TRUE(p.has_value());
    EXPECT_FALSE(
        p->exec(init({{"pathname", "/a"}}), std::string_view("https://example.com")).has_value());
    EXPECT_FALSE(p->test(init({{"pathname", "/a"}}), std::string_view("https://example.com")));
}

TEST(UrlPattern, HasRegexpGroups) {
    EXPECT_TRUE(make(init({{"pathname", "/(a|b)"}}))->has_regexp_groups());
    EXPECT_FALSE(make(init({{"pathname", "/:a/*"}}))->has_regexp_groups());
}

TEST(UrlPattern, CopiesMatchLikeTheOriginal) {
    auto p = make("https://example.com/:a");
    ASSERT_TRUE(p.has_value());
    const UrlPattern copy = *p;
    UrlPattern moved = std::move(*p);
    EXPECT_TRUE(copy.test("https://example.com/x"));
    EXPECT_TRUE(moved.test("https://example.com/x"));
    EXPECT_EQ(copy.pathname(), "/:a");
}

// The permission tables' remote pattern: any path, query and fragment on the game host only.
// In a pattern string "?" after "*" is a modifier; "\\?" starts the search.
TEST(UrlPattern, GameHostPattern) {
    const auto unescaped = make("https://ostrelia.tolva.fr/*?*#*");
    ASSERT_TRUE(unescaped.has_value());
    EXPECT_EQ(unescaped->search(), "");
    EXPECT_FALSE(unescaped->test("https://ostrelia.tolva.fr/launcher.php?client=native"));

    const auto p = make("https://ostrelia.tolva.fr/*\\?*#*");
    ASSERT_TRUE(p.has_value()) << p.error().description;
    EXPECT_TRUE(p->test("https://ostrelia.tolva.fr/launcher.php?client=native"));
    EXPECT_TRUE(p->test("https://ostrelia.tolva.fr/"));
    EXPECT_TRUE(p->test("https://ostrelia.tolva.fr/a#b"));
    EXPECT_FALSE(p->test("http://ostrelia.tolva.fr/"));
    EXPECT_FALSE(p->test("https://evil.ostrelia.tolva.fr/"));
    EXPECT_FALSE(p->test("https://ostrelia.tolva.fr.evil.com/"));
    EXPECT_FALSE(p->test("https://ostrelia.tolva.fr:8443/"));
    EXPECT_FALSE(p->test("about:blank"));
}

// The remote permission pattern as written: by the standard its search, hash, username and
// password are wildcards and its port is the default one.
TEST(UrlPattern, GameHostPatternString) {
    const auto p = make("https://ostrelia.tolva.fr/*");
    ASSERT_TRUE(p.has_value()) << p.error().description;
    const std::vector<std::pair<const char*, bool>> cases = {
        {"https://ostrelia.tolva.fr/launcher.php?client=native", true},
        {"https://ostrelia.tolva.fr/#x", true},
        {"https://ostrelia.tolva.fr:443/", true},
        {"https://user@ostrelia.tolva.fr/", true},
        {"https://OSTRELIA.tolva.fr", true},
        {"https://ostrelia%2Etolva.fr/", true},
        {"https://sub.ostrelia.tolva.fr/", false},
        {"http://ostrelia.tolva.fr/", false},
        {"wss://ostrelia.tolva.fr/", false},
        {"https://ostrelia.tolva.fr.evil.example/", false},
        {"https://ostrelia.tolva.fr:8443/", false},
        {"https://ostrelia.tolva.fr./", false},
        {"https://ostrelia.tolva.fr@evil.example/", false},
        {"https://evil.example\\@ostrelia.tolva.fr/", false},
        {"https://evil.example/ostrelia.tolva.fr/", false},
    };
    for (const auto& [url, matches] : cases) EXPECT_EQ(p->test(url), matches) << url;
}

// Bounded work on hostile input: long inputs, nesting and repetition never blow up.
TEST(UrlPattern, HostileInputStaysBounded) {
    std::string nested = "/(";
    for (int i = 0; i < 200; ++i) nested += "(?:";
    nested += "a";
    for (int i = 0; i < 200; ++i) nested += ")";
    nested += ")";
    EXPECT_FALSE(make(init({{"pathname", nested}})).has_value());
    EXPECT_FALSE(make(init({{"pathname", "/((?:(?:a{1000}){1000}){1000})"}})).has_value());

    const auto p = make(init({{"pathname", "/(a*a*a*a*a*a*a*b)"}}));
    ASSERT_TRUE(p.has_value());
    const std::string path = "/" + std::string(100000, 'a');
    EXPECT_FALSE(p->test(init({{"pathname", path}})));

    const auto any = make("https://example.com/*");
    ASSERT_TRUE(any.has_value());
    EXPECT_TRUE(any->test("https://example.com/" + std::string(1 << 20, 'x')));
}

}  // namespace
