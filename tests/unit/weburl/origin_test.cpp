// Origins of URLs, their serialization and same-origin, and serialized origins read back.
#include "weburl/origin.h"

#include <gtest/gtest.h>

namespace {

using weburl::Origin;

// A failed parse is reported but not fatal, since gtest's ASSERT macros need a function that
// returns void. The opaque origin returned then lets the calling test go on to its own checks.
Origin of(const char* address) {
    auto url = weburl::parse(address);
    EXPECT_TRUE(url) << address;
    return url ? weburl::origin_of(*url) : Origin::opaque();
}

TEST(Origin, OfUrlSerialized) {
    struct Case {
        const char* address;
        const char* origin;
    };
    // A port disappears only when it is the default of the URL's own scheme, so 443 goes from
    // https and stays on http. In "0x7f.1" the first part is 127 and the last part fills the three
    // bytes left, which gives 127.0.0.1.
    const Case cases[] = {
        {"https://ostrelia.tolva.fr/launcher.php?client=native#x", "https://ostrelia.tolva.fr"},
        {"HTTPS://User:pw@Ostrelia.Tolva.FR:443/a", "https://ostrelia.tolva.fr"},  // default port
        {"http://h:443/", "http://h:443"},  // 443 is not http's default
        {"https://h:80/", "https://h:80"},
        {"ws://h:80/", "ws://h"},
        {"wss://h:8443/", "wss://h:8443"},
        {"ftp://h:21/", "ftp://h"},
        {"https://bücher.example/", "https://xn--bcher-kva.example"},  // IDNA, ASCII form
        {"https://[::1]:8443/", "https://[::1]:8443"},
        {"https://0x7f.1/", "https://127.0.0.1"},
        {"blob:https://h:443/5f1c-uuid", "https://h"},  // the inner URL's origin
        {"blob:http://h:8080/x", "http://h:8080"},
        {"blob:file:///tmp/x", "null"},
        {"blob:data:text/plain,x", "null"},
        {"blob:not a url", "null"},
        {"file:///etc/passwd", "null"},
        {"file://server/share", "null"},
        {"about:blank", "null"},
        {"about:srcdoc", "null"},
        {"data:text/html,<p>x", "null"},
        {"javascript:alert(1)", "null"},
        {"ostrelia://localhost/index.html", "null"},  // not special: opaque for URL parsing
        {"mailto:x@example.com", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const Origin origin = of(c.address);
        EXPECT_EQ(origin.serialize(), c.origin);
        // The text "null" in the table doubles as the mark for an opaque origin. It is wrapped in
        // a string_view because comparing two char pointers would compare addresses, not text.
        EXPECT_EQ(origin.is_opaque(), std::string_view(c.origin) == "null");
        // Url::origin() must give the same text as origin_of() followed by serialize().
        EXPECT_EQ(weburl::parse(c.address)->origin(), c.origin);
    }
}

TEST(Origin, SameOriginComparesTuplesAndNeverOpaque) {
    struct Case {
        Origin a;
        Origin b;
        bool same;
    };
    // The first row is the same origin although path, query and the written port differ: 443 is
    // the https default, and the other two parts take no part in the comparison.
    const Case cases[] = {
        {of("https://h/a"), of("https://h:443/b?c"), true},
        {of("https://h/"), of("http://h/"), false},        // scheme
        {of("https://h/"), of("https://h:8443/"), false},  // port
        {of("https://h/"), of("https://sub.h/"), false},   // host
        {of("https://bücher.example/"), of("https://xn--bcher-kva.example/"), true},
        {of("blob:https://h/x"), of("https://h/"), true},
        {of("about:blank"), of("about:blank"), false},  // two opaque origins
        {of("file:///a"), of("file:///a"), false},
        {Origin::opaque(), Origin::opaque(), false},
        {of("https://h/"), Origin::opaque(), false},
        {Origin::tuple("https", "h", 443), of("https://h/"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.serialize() + " / " + c.b.serialize());
        // Checked in both directions, so that the answer cannot depend on which side is asked.
        EXPECT_EQ(c.a.same_origin(c.b), c.same);
        EXPECT_EQ(c.b.same_origin(c.a), c.same);
    }
    // One object compared with itself shows that the rule is about being opaque, not about
    // identity.
    const Origin opaque = of("data:,x");
    EXPECT_FALSE(opaque.same_origin(opaque));  // not even itself
    const Origin tuple = of("https://h/");
    EXPECT_TRUE(tuple.same_origin(tuple));
}

TEST(Origin, TupleParts) {
    const Origin origin = of("https://h:8443/x");
    EXPECT_EQ(origin.scheme(), "https");
    EXPECT_EQ(origin.host(), "h");
    EXPECT_EQ(origin.port(), 8443);
    // A default port reads as absent, not as 443, so code that needs a number must take it from
    // the scheme.
    EXPECT_EQ(of("https://h/").port(), std::nullopt);
    EXPECT_EQ(Origin::opaque().scheme(), "");
    EXPECT_EQ(Origin::opaque().host(), "");
}

// What an engine or an Origin header writes; any scheme with a host is a tuple there.
TEST(Origin, ParsedFromItsSerialization) {
    struct Case {
        const char* serialized;
        const char* origin;
    };
    // A single trailing slash is accepted, but a longer path, a query, a fragment or credentials
    // make the text something other than an origin. Port 99999 is above the limit of 65535.
    const Case cases[] = {
        {"https://ostrelia.tolva.fr", "https://ostrelia.tolva.fr"},
        {"https://H:443", "https://h"},
        {"https://h/", "https://h"},
        {"http://h:8080", "http://h:8080"},
        {"ostrelia://localhost", "ostrelia://localhost"},  // a registered scheme of the engine's
        {"https://bücher.example", "https://xn--bcher-kva.example"},
        {"null", "null"},
        {"", "null"},
        {"https://h/path", "null"},
        {"https://h?q", "null"},
        {"https://h#f", "null"},
        {"https://u@h", "null"},
        {"file://", "null"},
        {"data:,x", "null"},
        {"not an origin", "null"},
        {"https://h:99999", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serialized);
        // parse_origin() returns an Origin directly: bad input comes back as an opaque origin, not
        // as an error to check.
        EXPECT_EQ(weburl::parse_origin(c.serialized).serialize(), c.origin);
    }
    EXPECT_TRUE(weburl::parse_origin("https://h:443").same_origin(of("https://h/x")));
    EXPECT_FALSE(weburl::parse_origin("null").same_origin(weburl::parse_origin("null")));
}

TEST(Origin, TupleOfAnyScheme) {
    // The same kind of URL is opaque for origin_of(), as the first table of this file shows; only
    // tuple_origin_of() accepts the host of a scheme that is not special.
    EXPECT_EQ(weburl::tuple_origin_of(*weburl::parse("ostrelia://localhost/a")).serialize(),
              "ostrelia://localhost");
    EXPECT_TRUE(weburl::tuple_origin_of(*weburl::parse("about:blank")).is_opaque());
    EXPECT_TRUE(weburl::tuple_origin_of(*weburl::parse("file:///x")).is_opaque());
}

}  // namespace
