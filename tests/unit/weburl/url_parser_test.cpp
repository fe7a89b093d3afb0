// The WHATWG URL parser: tables of inputs and what the standard's algorithms make of them.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "weburl/url.h"

namespace {

using weburl::ParserState;
using weburl::Url;

// A base of nullptr means no base; an expected href of nullptr means failure.
struct Case {
    const char* input;
    const char* base;
    const char* href;
};

// The ASSERT lines leave only this function: the rest of that table is skipped, but the calling
// test goes on with the statements after the call.
void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("input \"") + c.input + "\", base " + (c.base ? c.base : "none"));
        // Two calls, because a string_view must not be built from a null pointer, and a missing
        // base is a different case from an empty one.
        const weburl::Result<Url> url =
            c.base ? weburl::parse(c.input, std::string_view(c.base)) : weburl::parse(c.input);
        if (c.href == nullptr) {
            // gtest evaluates the streamed text only when the expectation fails, which is just
            // when there is a value to call href() on. The ASSERT lines below rely on the same
            // rule for error().
            EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
            if (!url) {
                EXPECT_FALSE(url.error().description.empty());
            }
            // A row that expects failure has no URL to compare, so the checks below must not run
            // for it.
            continue;
        }
        ASSERT_TRUE(url.has_value()) << url.error().description;
        EXPECT_EQ(url->href(), c.href);
        // The serialization parses back to the same record.
        const weburl::Result<Url> again = weburl::parse(url->href());
        ASSERT_TRUE(again.has_value()) << again.error().description;
        // Compares whole records, not just their text, so a serialization that reads back with its
        // parts divided differently is caught even if the href looks right.
        EXPECT_EQ(*again, *url);
    }
}

// Reports a failed parse and returns an empty Url in its place, since a function with a return
// value cannot use ASSERT. The checks that follow in the test then fail too; the first message is
// the one to read.
Url must_parse(std::string_view input) {
    weburl::Result<Url> url = weburl::parse(input);
    EXPECT_TRUE(url.has_value()) << input << ": " << (url ? "" : url.error().description);
    return url ? *url : Url{};
}

// A part may be decimal, octal after a leading 0, or hexadecimal after 0x, and a bare 0x counts as
// zero. Thus 0xC0 is 192 and 0250 is 2*64 + 5*8 = 168. In 192.11010049 the last part covers three
// bytes: 168*65536 + 0*256 + 1. The single number 3232235521 adds 192*16777216 to that.
TEST(UrlParser, Ipv4Forms) {
    // The overflow rows sit one past a limit: 16777216 is 2^24, too big for three bytes, and 65536
    // is 2^16, too big for two. "08" and "09" fail because the leading zero makes them octal, yet
    // they still count as numbers, so the host does not fall back to being a name. "foo.0xg" does,
    // since g is not a hexadecimal digit. One trailing dot is ignored.
    check_cases({
        {"http://192.168.0.1/", nullptr, "http://192.168.0.1/"},
        {"http://0xC0.0250.0.1/", nullptr, "http://192.168.0.1/"},
        {"http://3232235521/", nullptr, "http://192.168.0.1/"},
        {"http://192.11010049/", nullptr, "http://192.168.0.1/"},
        {"http://192.168.1/", nullptr, "http://192.168.0.1/"},
        {"http://0x7f.1/", nullptr, "http://127.0.0.1/"},
        {"http://0X7F.0.0.1/", nullptr, "http://127.0.0.1/"},
        {"http://0/", nullptr, "http://0.0.0.0/"},
        {"http://0x/", nullptr, "http://0.0.0.0/"},
        {"http://00000000000000000001/", nullptr, "http://0.0.0.1/"},
        {"http://1.2.3.4./", nullptr, "http://1.2.3.4/"},
        {"http://4294967295/", nullptr, "http://255.255.255.255/"},
        {"http://%30%78%37%66.1/", nullptr, "http://127.0.0.1/"},
        {"http://１２７.0.0.1/", nullptr, "http://127.0.0.1/"},
        // Overflow: the last part fills the bytes left, the others one byte each.
        {"http://4294967296/", nullptr, nullptr},
        {"http://999999999999999999999999/", nullptr, nullptr},
        {"http://1.16777216/", nullptr, nullptr},
        {"http://1.2.65536/", nullptr, nullptr},
        {"http://256.0.0.1/", nullptr, nullptr},
        {"http://1.2.3.256/", nullptr, nullptr},
        {"http://1.2.3.4.5/", nullptr, nullptr},
        {"http://1.2.3.08/", nullptr, nullptr},
        {"http://0x100000000/", nullptr, nullptr},
        {"http://1.2.3.4.5./", nullptr, nullptr},
        {"http://1.2.3.09/", nullptr, nullptr},
        {"http://0..0x300/", nullptr, nullptr},
        {"http://.0x100/", nullptr, nullptr},
        {"http://0x.0x.0/", nullptr, "http://0.0.0.0/"},
        {"http://1.0x/", nullptr, "http://1.0.0.0/"},
        {"http://00000000000000000000000000000000000000377.1/", nullptr, "http://255.0.0.1/"},
        // Hosts are percent-decoded and mapped before the IPv4 reading.
        {"http://%30%78%63%30%2e%30%32%35%30.01%2e/", nullptr, "http://192.168.0.1/"},
        {"http://０Ｘｃ０．０２５０．０１/", nullptr, "http://192.168.0.1/"},
        {"file://1.2.3.0x4/", nullptr, "file://1.2.3.4/"},
        // The last part decides: a number there makes the whole host an IPv4 address.
        {"http://foo.09/", nullptr, nullptr},
        {"http://foo.0x4/", nullptr, nullptr},
        {"http://foo.1.2.3.4/", nullptr, nullptr},
        {"http://1.2.3.4a/", nullptr, "http://1.2.3.4a/"},
        {"http://foo.0xg/", nullptr, "http://foo.0xg/"},
        {"http://09.foo/", nullptr, "http://09.foo/"},
        {"http://1.2.3.4.foo/", nullptr, "http://1.2.3.4.foo/"},
        // Non-special URLs have opaque hosts: no IPv4 reading.
        {"sc://0x7f.1/", nullptr, "sc://0x7f.1/"},
    });
}

TEST(UrlParser, Ipv6CompressionAndEmbeddedIpv4) {
    // An embedded IPv4 address takes two of the eight pieces, so it fits after six others but not
    // after seven. Its rules are stricter than for a plain IPv4 host: exactly four decimal parts,
    // no leading zero and no trailing dot. Text in brackets is not percent-decoded, which is why
    // "[%3A%3A1]" fails. The sc rows show that brackets mean IPv6 for other schemes too.
    check_cases({
        {"http://[1:0:0:0:0:0:0:1]/", nullptr, "http://[1::1]/"},
        {"http://[0:0:0:0:0:0:0:0]/", nullptr, "http://[::]/"},
        {"http://[0:0:1:0:0:0:0:0]/", nullptr, "http://[0:0:1::]/"},
        {"http://[1:0:0:2:0:0:0:3]/", nullptr, "http://[1:0:0:2::3]/"},
        {"http://[1:0:0:2:0:0:3:4]/", nullptr, "http://[1::2:0:0:3:4]/"},
        {"http://[1:2:3:4:5:6:0:8]/", nullptr, "http://[1:2:3:4:5:6:0:8]/"},
        {"http://[ABCD:00EF::]/", nullptr, "http://[abcd:ef::]/"},
        {"http://[::1]:8080/", nullptr, "http://[::1]:8080/"},
        {"http://[::127.0.0.1]/", nullptr, "http://[::7f00:1]/"},
        {"http://[::ffff:192.168.0.1]/", nullptr, "http://[::ffff:c0a8:1]/"},
        {"http://[1:2:3:4:5:6:1.2.3.4]/", nullptr, "http://[1:2:3:4:5:6:102:304]/"},
        {"http://[0:0:0:0:0:0:13.1.68.3]/", nullptr, "http://[::d01:4403]/"},
        {"http://[1:0::]/", nullptr, "http://[1::]/"},
        {"http://[1:0:0:2::3:0]/", nullptr, "http://[1::2:0:0:3:0]/"},
        {"http://[0:1:0:1:0:1:0:1]/", nullptr, "http://[0:1:0:1:0:1:0:1]/"},
        {"http://[::ffff:0]/", nullptr, "http://[::ffff:0]/"},
        {"file://[::1]/", nullptr, "file://[::1]/"},
        {"sc://[::1]/", nullptr, "sc://[::1]/"},
        {"http://[1:2:3:4:5:6:7:1.2.3.4]/", nullptr, nullptr},
        {"http://[::1.2.3.]/", nullptr, nullptr},
        {"http://[::1.2.3]/", nullptr, nullptr},
        {"http://[::1.2.3.4.5]/", nullptr, nullptr},
        {"http://[::01.2.3.4]/", nullptr, nullptr},
        {"http://[::1.2.3.256]/", nullptr, nullptr},
        {"http://[::.1.2.3]/", nullptr, nullptr},
        {"http://[1::2::3]/", nullptr, nullptr},
        {"http://[:1]/", nullptr, nullptr},
        {"http://[1:]/", nullptr, nullptr},
        {"http://[1:2:3]/", nullptr, nullptr},
        {"http://[1:2:3:4:5:6:7:8:9]/", nullptr, nullptr},
        {"http://[12345::]/", nullptr, nullptr},
        {"http://[::1/", nullptr, nullptr},
        {"http://[::1]x/", nullptr, nullptr},
        {"http://[g::]/", nullptr, nullptr},
        {"http://[::127.0.0.1.]/", nullptr, nullptr},
        {"http://[::1.2.3.4x]/", nullptr, nullptr},
        {"http://[www.example.com]/", nullptr, nullptr},
        {"http://[%3A%3A1]/", nullptr, nullptr},
        {"sc://[::1/", nullptr, nullptr},
    });
}

// Each component has its own set of characters to encode. A backtick is encoded in a path and a
// fragment but not in a query; braces are encoded in a path only, among these three. A single
// quote in a query becomes %27 for http and stays as it is for sc. A "%" already in the input is
// left alone even when no hexadecimal digits follow, so parsing an href again does not encode it
// twice.
TEST(UrlParser, PercentEncodeSetsPerComponent) {
    check_cases({
        {"http://h/ \"<>`{}|^'é", nullptr, "http://h/%20%22%3C%3E%60%7B%7D|^'%C3%A9"},
        {"http://h/?a b\"<>'`{}é", nullptr, "http://h/?a%20b%22%3C%3E%27`{}%C3%A9"},
        {"sc://h/?a b'", nullptr, "sc://h/?a%20b'"},
        {"http://h/#a b\"<>`'{}#é", nullptr, "http://h/#a%20b%22%3C%3E%60'{}#%C3%A9"},
        {"http://us er:p@ss:w;[]@h/", nullptr, "http://us%20er:p%40ss%3Aw%3B%5B%5D@h/"},
        {"http://:pass@h/", nullptr, "http://:pass@h/"},
        {"http://user:@h/", nullptr, "http://user@h/"},
        {"mailto:a b\x01\x7f"
         "é",
         nullptr, "mailto:a b%01%7F%C3%A9"},
        {"http://h/%zz%41", nullptr, "http://h/%zz%41"},
        {"http://h/a?b c\"'<>`#d e\"'<>`", nullptr,
         "http://h/a?b%20c%22%27%3C%3E`#d%20e%22'%3C%3E%60"},
        {"sc://h/a?b c\"'<>`", nullptr, "sc://h/a?b%20c%22'%3C%3E`"},
        {"http://h/?a#b#c", nullptr, "http://h/?a#b#c"},
        {"http://h/#a%zz", nullptr, "http://h/#a%zz"},
        // "@" and ":" in odd places: the last "@" ends the userinfo, the first ":" the username.
        {"http://a:b@c:d@h/", nullptr, "http://a:b%40c%3Ad@h/"},
        {"http://a@b@h/", nullptr, "http://a%40b@h/"},
        {"http://@@h/", nullptr, "http://%40@h/"},
        {"http://:@h/", nullptr, "http://h/"},
        {"http://a:b@h:/", nullptr, "http://a:b@h/"},
        {"http://u@h@/", nullptr, nullptr},
        {"http://@:80/", nullptr, nullptr},
    });
    EXPECT_EQ(weburl::percent_encode("a b&c=d/é", weburl::EncodeSet::Component),
              "a%20b%26c%3Dd%2F%C3%A9");
    // The last argument asks for spaces as "+", the form encoding, instead of %20. This set also
    // encodes "~" and "!", which the component set in the standard leaves alone.
    EXPECT_EQ(weburl::percent_encode("a b~!*", weburl::EncodeSet::FormUrlencoded, true),
              "a+b%7E%21*");
    EXPECT_EQ(weburl::percent_encode("a/b?c", weburl::EncodeSet::Path), "a/b%3Fc");
    // A lone 0xFF byte is not valid UTF-8, so it is read as U+FFFD, and what gets encoded is that
    // character's three bytes, EF BF BD.
    EXPECT_EQ(weburl::percent_encode("a\xff", weburl::EncodeSet::C0Control), "a%EF%BF%BD");
    // "%zz" and "%4%" are not escapes and pass through unchanged. Decoding picks up again at the
    // very next "%", so %c3%A9 after the stray "%4" still becomes é.
    EXPECT_EQ(weburl::percent_decode("%41%zz%4%c3%A9"), "A%zz%4é");
}

TEST(UrlParser, SpecialAndNonSpecialSchemes) {
    check_cases({
        {"HTTP://EXAMPLE.COM", nullptr, "http://example.com/"},
        {"sc://EXAMPLE.COM", nullptr, "sc://EXAMPLE.COM"},
        {"http:example.com/a", nullptr, "http://example.com/a"},
        {"http:\\\\h\\a\\b", nullptr, "http://h/a/b"},
        {"http:///h/", nullptr, "http://h/"},
        {"sc://h/a\\b", nullptr, "sc://h/a\\b"},
        {"sc://h\\a", nullptr, nullptr},
        {"sc://a\\b/", nullptr, nullptr},
        {"sc://:80/", nullptr, nullptr},
        {"sc://u@:80/", nullptr, nullptr},
        {"sc://@/", nullptr, nullptr},
        {"sc:/", nullptr, "sc:/"},
        {"sc:", nullptr, "sc:"},
        {"http://exa\\mple.com/", nullptr, "http://exa/mple.com/"},
        {"https:\\/\\/h/", nullptr, "https://h/"},
        {"http://h/a\\..\\b", nullptr, "http://h/b"},
        {"sc://h/a\\..\\b", nullptr, "sc://h/a\\..\\b"},
        {"http://%41.com/", nullptr, "http://a.com/"},
        {"http://ex%61mple.com/", nullptr, "http://example.com/"},
        {"http://a{b/", nullptr, "http://a{b/"},
        {"http://%zz%66%a.com/", nullptr, nullptr},
        {"http://ex%23ample/", nullptr, nullptr},
        {"sc:/a/../b", nullptr, "sc:/b"},
        {"sc://h", nullptr, "sc://h"},
        {"sc://", nullptr, "sc://"},
        {"sc:///a", nullptr, "sc:///a"},
        {"sc://@h", nullptr, "sc://h"},
        {"sc://h?q#f", nullptr, "sc://h?q#f"},
        {"web+demo:/.//not-a-host/", nullptr, "web+demo:/.//not-a-host/"},
        {"sc:/..//x", nullptr, "sc:/.//x"},
        {"sc:/a/..//p", nullptr, "sc:/.//p"},
        {"sc://h/..//p", nullptr, "sc://h//p"},
        {"sc:////x", nullptr, "sc:////x"},
        {"sc:/a/../..", nullptr, "sc:/"},
        {"sc://h/./..", nullptr, "sc://h/"},
        {"http://h/a/./b/../../c/%2e%2E/d/.%2e", nullptr, "http://h/"},
        {"http://h/a/./b/../c/%2e/d/.%2E/", nullptr, "http://h/a/c/"},
        {"http://h/a/.%2E./", nullptr, "http://h/a/.%2E./"},
        {"http://h/a/..", nullptr, "http://h/"},
        {"http://h/a/.", nullptr, "http://h/a/"},
        {"http://h/a/%2e.", nullptr, "http://h/"},
        {"http://h/a/%2E%2e/b", nullptr, "http://h/b"},
        {"http://h/..%2f", nullptr, "http://h/..%2f"},
        {"http://h/%2e%2e%2f", nullptr, "http://h/%2e%2e%2f"},
        {"http://h/.a/..b/", nullptr, "http://h/.a/..b/"},
        {"http://h", nullptr, "http://h/"},
        {"http://", nullptr, nullptr},
        {"http://user@/", nullptr, nullptr},
        {"http://@/", nullptr, nullptr},
        {"a+b-c.d:x", nullptr, "a+b-c.d:x"},
        {"1a:x", nullptr, nullptr},
    });
}

// The port is judged by its value, not by its number of digits, so twenty digits that come to 80
// are fine and 65536 is the first value refused. A default port is dropped for its own scheme
// only; sc has none and keeps 80. Port 0 is a real port and stays, while a colon with no digits
// means no port.
TEST(UrlParser, Ports) {
    check_cases({
        {"http://h:80/", nullptr, "http://h/"},
        {"https://h:443/", nullptr, "https://h/"},
        {"ws://h:80/", nullptr, "ws://h/"},
        {"wss://h:443/", nullptr, "wss://h/"},
        {"ftp://h:21/", nullptr, "ftp://h/"},
        {"http://h:443/", nullptr, "http://h:443/"},
        {"sc://h:80/", nullptr, "sc://h:80/"},
        {"http://h:/", nullptr, "http://h/"},
        {"http://h:0/", nullptr, "http://h:0/"},
        {"http://h:00000000000000000080/", nullptr, "http://h/"},
        {"http://h:000008080/", nullptr, "http://h:8080/"},
        {"http://h:65535/", nullptr, "http://h:65535/"},
        {"http://h:65536/", nullptr, nullptr},
        {"http://h:99999999999999999999/", nullptr, nullptr},
        {"http://h:8a/", nullptr, nullptr},
        {"http://h:-1/", nullptr, nullptr},
        {"http://:80/", nullptr, nullptr},
        {"http://h:", nullptr, "http://h/"},
        {"ws://h:443/", nullptr, "ws://h:443/"},
        {"sc://h:/", nullptr, "sc://h/"},
        {"sc://h:0080/", nullptr, "sc://h:80/"},
        {"sc://h:65536/", nullptr, nullptr},
        {"http://h: 80/", nullptr, nullptr},
    });
}

TEST(UrlParser, FileUrlsAndDriveLetters) {
    // In "//a//../..//" the segments are empty, a, empty; the two ".." remove the last two, and
    // two more empty ones follow, so the path is "///". Against a base on drive C, "/x" keeps the
    // drive and "D|/y" replaces it, but "D:/y" is an absolute URL with the scheme d. A query
    // replaces only the base's query, a fragment keeps it, and an empty input drops only the
    // base's fragment.
    check_cases({
        {"file:///C:/a/../..", nullptr, "file:///C:/"},
        {"file:///C|/a", nullptr, "file:///C:/a"},
        {"file:c:\\foo\\bar", nullptr, "file:///c:/foo/bar"},
        {"file://C|/x", nullptr, "file:///C:/x"},
        {"file://localhost/C:/x", nullptr, "file:///C:/x"},
        {"file://LOCALHOST/x", nullptr, "file:///x"},
        {"file://example.net/C:/", nullptr, "file://example.net/C:/"},
        {"file://HOST/x", nullptr, "file://host/x"},
        {"file:///a/../../b", nullptr, "file:///b"},
        {"file:", nullptr, "file:///"},
        {"file:?q", nullptr, "file:///?q"},
        {"file:///C:/x/CC:/y", nullptr, "file:///C:/x/CC:/y"},
        {"file:///a/C|/b", nullptr, "file:///a/C|/b"},
        {"file://a b/", nullptr, nullptr},
        {"file://localhost:80/", nullptr, nullptr},
        {"file://u@h/", nullptr, nullptr},
        {"file://h:21/", nullptr, nullptr},
        {"file://C:/a", nullptr, "file:///C:/a"},
        {"file:\\\\h\\a", nullptr, "file://h/a"},
        {"file:/C|/..", nullptr, "file:///C:/"},
        {"file:///./y:", nullptr, "file:///y:"},
        {"file:/example.com/", nullptr, "file:///example.com/"},
        {"file://localhost//a//../..//", nullptr, "file://///"},
        // Only a two-code-point drive letter survives "..": "u:p@h:1" is an ordinary segment.
        {"file:/u:p@h:1/..//x", nullptr, "file:////x"},
        // Base resolution keeps or replaces the drive letter as the standard says.
        {"/x", "file:///C:/a/b", "file:///C:/x"},
        {"x", "file:///C:/a/b", "file:///C:/a/x"},
        {"../../..", "file:///C:/a/b", "file:///C:/"},
        {"/D:/y", "file:///C:/a", "file:///D:/y"},
        {"D|/y", "file:///C:/a", "file:///D:/y"},
        {"D:/y", "file:///C:/a", "d:/y"},
        {"D|", "file:///C:/a", "file:///D:"},
        {"C|", "file://host/dir/file", "file://host/C:"},
        {"/C|\\foo\\bar", "file:///c:/baz/qux", "file:///C:/foo/bar"},
        {"//C|/foo", "file:///c:/baz", "file:///C:/foo"},
        {"//host/x", "file:///C:/a", "file://host/x"},
        {"\\\\server\\file", "file:///tmp/mock/path", "file://server/file"},
        {"?q", "file:///C:/a?old", "file:///C:/a?q"},
        {"#f", "file:///C:/a?old", "file:///C:/a?old#f"},
        {"", "file:///C:/a?old#g", "file:///C:/a?old"},
        {"file:..", "http://www.example.com/test", "file:///"},
        {"file:x", "file:///dir/y", "file:///dir/x"},
        {"x", "file://host/a/b", "file://host/a/x"},
        {"..", "file:///d:/bar", "file:///d:/"},
    });
}

// An opaque path is one string, not a list of segments, so there is nothing to resolve a relative
// reference against. A fragment alone is the exception, and even an empty input fails.
TEST(UrlParser, OpaquePaths) {
    // Only the last space before "?" or "#" is encoded: the two spaces in "data:  #" come out as
    // one space and one %20, and spaces inside the path stay. In the query each space is encoded,
    // as usual.
    check_cases({
        {"mailto:user@example.org?subject=hi", nullptr, "mailto:user@example.org?subject=hi"},
        {"about:blank", nullptr, "about:blank"},
        {"tel:+33 1 23 45", nullptr, "tel:+33 1 23 45"},
        {"javascript:alert(1)", nullptr, "javascript:alert(1)"},
        {"data:text/plain,a b ?q #f", nullptr, "data:text/plain,a b%20?q%20#f"},
        {"#frag", "about:blank", "about:blank#frag"},
        {"x", "about:blank", nullptr},
        {"?x", "mailto:a", nullptr},
        {"", "about:blank", nullptr},
        {"/x", "sc:opaque", nullptr},
        // A space before "?" or "#" is encoded; trailing spaces are stripped from the input.
        {"sc:a%20 ?q", nullptr, "sc:a%20%20?q"},
        {"about:blank ?x", nullptr, "about:blank%20?x"},
        {"data:  #", nullptr, "data: %20#"},
        {"data:text/plain,a b  ", nullptr, "data:text/plain,a b"},
    });
    const Url mailto = must_parse("mailto:user@example.org?subject=hi");
    EXPECT_TRUE(mailto.has_opaque_path);
    EXPECT_EQ(mailto.pathname(), "user@example.org");
    EXPECT_EQ(mailto.search(), "?subject=hi");
    EXPECT_FALSE(mailto.host.has_value());
    EXPECT_EQ(must_parse("about:blank").origin(), "null");
}

TEST(UrlParser, BaseResolution) {
    // The last segment of this base is "d;p", as the semicolon has no special meaning. It is
    // dropped before a relative path is added, but kept when the input is empty or holds only a
    // query or a fragment.
    const char* base = "http://a/b/c/d;p?q";
    // "http:g" repeats the base's scheme without slashes and is read as relative, while "https:g"
    // names another special scheme, so g becomes its host. Extra ".." segments stop at the root.
    // Two backslashes start a new host for http; for sc they are just path text.
    check_cases({
        {"g", base, "http://a/b/c/g"},
        {"./g", base, "http://a/b/c/g"},
        {"g/", base, "http://a/b/c/g/"},
        {"/g", base, "http://a/g"},
        {"//g", base, "http://g/"},
        {"?y", base, "http://a/b/c/d;p?y"},
        {"g?y", base, "http://a/b/c/g?y"},
        {"#s", base, "http://a/b/c/d;p?q#s"},
        {"", base, "http://a/b/c/d;p?q"},
        {".", base, "http://a/b/c/"},
        {"..", base, "http://a/b/"},
        {"../g", base, "http://a/b/g"},
        {"../../../../g", base, "http://a/g"},
        {"g;x=1/../y", base, "http://a/b/c/y"},
        {"http:g", base, "http://a/b/c/g"},
        {"https:g", base, "https://g/"},
        {"\\g", base, "http://a/g"},
        {"sc:g", base, "sc:g"},
        {"//u:p@h:81", base, "http://u:p@h:81/"},
        {"/x", "sc://h/a/b", "sc://h/x"},
        {"x", "sc://h/a/b", "sc://h/a/x"},
        {"x", "sc:/a", "sc:/x"},
        {"../x", "sc:/a/b/c", "sc:/a/x"},
        {"../..", "sc:/a/b", "sc:/"},
        {"/..", "sc://h/a/b", "sc://h/"},
        {"//x", "sc://h/a", "sc://x"},
        {"\\\\x\\y", "sc://h/a", "sc://h/\\\\x\\y"},
        {"\\\\x\\y", "http://h/a", "http://x/y"},
        {"http:/x", "http://h/a/b", "http://h/x"},
        {"https:x", "http://h/a/b", "https://x/"},
        {"g", nullptr, nullptr},
    });
    // Both the input and the base are relative here. The base is parsed first, and the prefix in
    // the message tells which of the two was at fault.
    const weburl::Result<Url> bad_base = weburl::parse("g", std::string_view("no base"));
    ASSERT_FALSE(bad_base.has_value());
    EXPECT_EQ(bad_base.error().description, "invalid base URL: relative URL without a base URL");
}

// Hosts are mapped before they are encoded: capitals and full-width letters are folded, the
// ideographic full stop separates labels like a dot, and a soft hyphen vanishes. A host made of
// nothing but a soft hyphen is therefore empty and fails. Empty labels, underscores and outer
// hyphens are accepted.
TEST(UrlParser, Idna) {
    // Some literals are split after a hexadecimal escape because C++ would take a following letter
    // such as a or b as another digit of it. "xn--dca" decodes to a capital É, which mapping would
    // have lowercased, so the label is refused; the form for é is "xn--9ca". Full-width "%41"
    // becomes a percent sign only after percent-decoding is over, so it is not decoded again and
    // the host is refused.
    check_cases({
        {"http://ÉCOLE.fr/", nullptr, "http://xn--cole-9oa.fr/"},
        {"http://école.FR/", nullptr, "http://xn--cole-9oa.fr/"},
#ifdef _WIN32
        // IdnToAscii maps deviation characters the transitional way (see idna.cpp).
        {"http://faß.de/", nullptr, "http://fass.de/"},
#else
        {"http://faß.de/", nullptr, "http://xn--fa-hia.de/"},
#endif
        {"http://%C3%A9.com/", nullptr, "http://xn--9ca.com/"},
        {"http://bücher。example/", nullptr, "http://xn--bcher-kva.example/"},
        {"http://ＥＸＡＭＰＬＥ．ｃｏｍ/", nullptr, "http://example.com/"},
        {"http://ex\xC2\xAD"
         "ample.com/",
         nullptr, "http://example.com/"},
        {"http://EXAMPLE.COM./", nullptr, "http://example.com./"},
        {"http://a..b/", nullptr, "http://a..b/"},
        {"http://a_b.com/", nullptr, "http://a_b.com/"},
        {"http://-x-.com/", nullptr, "http://-x-.com/"},
#ifdef _WIN32
        // ß does not survive IdnToAscii's round trip (see idna.cpp).
        {"http://xn--zca.de/", nullptr, nullptr},
        {"http://XN--ZCA.DE/", nullptr, nullptr},
#else
        {"http://xn--zca.de/", nullptr, "http://xn--zca.de/"},
        {"http://XN--ZCA.DE/", nullptr, "http://xn--zca.de/"},
#endif
        {"http://xn--cole-9oa.fr/", nullptr, "http://xn--cole-9oa.fr/"},
        // Invalid Punycode, or Punycode that does not decode to a valid non-ASCII label.
        {"http://xn--/", nullptr, nullptr},
        {"http://xn--a-.com/", nullptr, nullptr},
        {"http://xn--ab!c.com/", nullptr, nullptr},
        {"http://xn--99999999999a.com/", nullptr, nullptr},
        {"http://xn--Cole-9oa.fr/x", nullptr, "http://xn--cole-9oa.fr/x"},
        {"http://xn--dca.com/", nullptr, nullptr},
        {"http://%ff.com/", nullptr, nullptr},
        {"http://\xEF\xBF\xBD.com/", nullptr, nullptr},
        {"http://\xC2\xAD/", nullptr, nullptr},
#ifdef _WIN32
        // IdnToAscii drops a zero-width joiner, the transitional way (see idna.cpp).
        {"http://a\xE2\x80\x8D"
         "b.com/",
         nullptr, "http://ab.com/"},
#else
        {"http://a\xE2\x80\x8D"
         "b.com/",
         nullptr, nullptr},
#endif
        {"http://％４１.com/", nullptr, nullptr},
    });
}

TEST(UrlParser, ForbiddenHostCodePoints) {
    struct Forbidden {
        const char* input;
        const char* description;
    };
    const std::vector<Forbidden> cases = {
        {"https://ostrelia tolva.fr/launcher.php?client=native",
         "invalid host: forbidden code point U+0020"},
        {"http://a%20b/", "invalid host: forbidden code point U+0020"},
        {"http://a<b/", "invalid host: forbidden code point U+003C"},
        {"http://a>b/", "invalid host: forbidden code point U+003E"},
        {"http://a^b/", "invalid host: forbidden code point U+005E"},
        {"http://a|b/", "invalid host: forbidden code point U+007C"},
        {"http://a[b/", "invalid host: forbidden code point U+005B"},
        {"http://a%25b/", "invalid host: forbidden code point U+0025"},
        {"http://a%00b/", "invalid host: forbidden code point U+0000"},
        {"http://a%01b/", "invalid host: forbidden code point U+0001"},
        {"http://a%7Fb/", "invalid host: forbidden code point U+007F"},
        {"http://a%2Fb/", "invalid host: forbidden code point U+002F"},
        {"http://a%7Cb/", "invalid host: forbidden code point U+007C"},
        {"http://ex%23ample/", "invalid host: forbidden code point U+0023"},
        {"sc://a<b/", "invalid host: forbidden code point U+003C"},
        {"sc://a^b/", "invalid host: forbidden code point U+005E"},
        {"sc://a b/", "invalid host: forbidden code point U+0020"},
    };
    for (const Forbidden& c : cases) {
        const weburl::Result<Url> url = weburl::parse(c.input);
        // Fatal, because error() on the next line may be read only when the parse failed.
        ASSERT_FALSE(url.has_value()) << c.input;
        // The whole message is compared, so a change of wording in the parser has to be made in
        // this table too.
        EXPECT_EQ(url.error().description, c.description) << c.input;
    }
    // Opaque hosts keep what domains may not have: percent signs, C0-encoded non-ASCII, DEL.
    check_cases({
        {"sc://a%20b/", nullptr, "sc://a%20b/"},
        {"sc://é\x7f/", nullptr, "sc://%C3%A9%7F/"},
        {"sc://a!$&'()*+,;=b/", nullptr, "sc://a!$&'()*+,;=b/"},
    });
}

// Messages quote a readable ASCII character, as in 'a', and give others by number: the é in a port
// is reported as U+00E9, one code point and not its first UTF-8 byte, and a space as U+0020.
TEST(UrlParser, FailuresDescribeWhatFailed) {
    struct Failure {
        const char* input;
        const char* description;
    };
    // The missing host has three messages, depending on whether nothing, credentials or a port was
    // met around the gap. An empty input counts as a relative URL. "256.1" fails on its first
    // part, which has only one byte, not on the last one.
    const std::vector<Failure> cases = {
        {"g", "relative URL without a base URL"},
        {"", "relative URL without a base URL"},
        {"http://", "missing host"},
        {"http://user@/", "missing host after the credentials"},
        {"http://:80/", "missing host before the port"},
        {"http://h:65536/", "invalid port: out of range (greater than 65535)"},
        {"http://h:8a/", "invalid port: unexpected code point 'a'"},
        {"http://h:8é/", "invalid port: unexpected code point U+00E9"},
        {"http://h:8 /", "invalid port: unexpected code point U+0020"},
        {"http://1.2.3.4.5/", "invalid IPv4 address: more than four parts"},
        {"http://256.1/", "invalid IPv4 address: a part other than the last is above 255"},
        {"http://[1::2::3]/", "invalid IPv6 address: more than one \"::\""},
        {"http://[::1/", "invalid IPv6 address: missing \"]\""},
        {"http://xn--ab!c.com/",
         "invalid host: domain to ASCII failed for the label \"xn--ab!c\" (invalid Punycode)"},
    };
    for (const Failure& c : cases) {
        const weburl::Result<Url> url = weburl::parse(c.input);
        ASSERT_FALSE(url.has_value()) << c.input;
        EXPECT_EQ(url.error().description, c.description) << c.input;
    }
}

// Control characters up to 0x1F and spaces are trimmed from both ends, but 0x7F is not among them.
// In the first row it ends the trimming, so the space and the 0x1F before it stay and are encoded.
// Tabs and line breaks are removed wherever they stand, even inside the scheme.
TEST(UrlParser, InputCleanupAndInvalidUtf8) {
    // The number of replacement characters follows the UTF-8 decoding rules: a cut-off but so far
    // valid sequence such as E2 82 gives one, while FF FE gives two. ED A0 80 would encode a
    // surrogate, which UTF-8 does not allow, and gives three.
    check_cases({
        {"\x01 \x1F http://h/a \x1F\x7f", nullptr, "http://h/a%20%1F%7F"},
        {" \t\nhttp://h/ ", nullptr, "http://h/"},
        {"ht\ttp://h\n/a\rb", nullptr, "http://h/ab"},
        {"http://h/a\t b", nullptr, "http://h/a%20b"},
        {"http://h/\xC3", nullptr, "http://h/%EF%BF%BD"},
        {"http://h/?\xE2\x82", nullptr, "http://h/?%EF%BF%BD"},
        {"http://h/#\xFF\xFE", nullptr, "http://h/#%EF%BF%BD%EF%BF%BD"},
        {"http://h/\xED\xA0\x80", nullptr, "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        {"sc:\xF0\x9F\x92", nullptr, "sc:%EF%BF%BD"},
    });
    // No byte sequence makes the parser throw or crash.
    for (int a = 0; a < 256; ++a) {
        // "%c" is only a placeholder that the loop below replaces by hand; these are not printf
        // formats. Building a std::string this way also keeps the zero byte, which would end a C
        // string early.
        for (const char* shape :
             {"http://%c/", "sc://x%c/", "http://h/%c?%c#%c", "%c:x", "file:///%c|"}) {
            std::string input;
            for (const char* p = shape; *p; ++p) {
                if (p[0] == '%' && p[1] == 'c') {
                    // Values from 128 up may turn negative where char is signed, but the byte
                    // stored is the one intended.
                    input += static_cast<char>(a);
                    // Steps over the c; the loop's own increment has then passed the whole
                    // placeholder.
                    ++p;
                } else {
                    input += *p;
                }
            }
            // With a base, shapes that do not start with a valid scheme get parsed as well: for
            // the byte "1", the shape "%c:x" gives "1:x", a relative path. Success and failure are
            // both fine here, as long as the call returns.
            const weburl::Result<Url> url = weburl::parse(input, std::string_view("http://b/c"));
            if (url) {
                // The href must be absolute, so it is parsed again without the base.
                EXPECT_TRUE(weburl::parse(url->href()).has_value()) << url->href();
            }
        }
    }
}

TEST(UrlParser, ComponentsAndOrigin) {
    const Url url = must_parse("https://u:p@H.com:8080/p/a?q=1#f");
    // The accessors follow the URL API of browsers: protocol() includes the colon, and search()
    // and hash() include their leading mark, while the username and password fields hold the bare
    // text.
    EXPECT_EQ(url.protocol(), "https:");
    EXPECT_EQ(url.username, "u");
    EXPECT_EQ(url.password, "p");
    EXPECT_EQ(url.host_port(), "h.com:8080");
    EXPECT_EQ(url.hostname(), "h.com");
    EXPECT_EQ(url.port_string(), "8080");
    EXPECT_EQ(url.pathname(), "/p/a");
    EXPECT_EQ(url.search(), "?q=1");
    EXPECT_EQ(url.hash(), "#f");
    EXPECT_EQ(url.origin(), "https://h.com:8080");
    // The argument true leaves out the fragment; the credentials stay.
    EXPECT_EQ(url.serialize(true), "https://u:p@h.com:8080/p/a?q=1");

    // A query or fragment that is present but empty keeps its mark in the href, yet search() and
    // hash() return an empty string, the same as when it is absent. Code that must tell the two
    // apart has to look at the field itself.
    const Url empty = must_parse("http://h/?#");
    EXPECT_EQ(empty.href(), "http://h/?#");
    EXPECT_EQ(empty.search(), "");
    EXPECT_EQ(empty.hash(), "");
    EXPECT_EQ(empty.port_string(), "");
    EXPECT_EQ(empty.host_port(), "h");

    EXPECT_EQ(must_parse("blob:https://a.com:8/x").origin(), "https://a.com:8");
    // A blob takes the origin of the URL inside it, and for the scheme sc that origin is opaque,
    // although the inner URL has a host.
    EXPECT_EQ(must_parse("blob:sc://a/x").origin(), "null");
    EXPECT_EQ(must_parse("file:///x").origin(), "null");
    EXPECT_EQ(must_parse("ws://h:81/").origin(), "ws://h:81");
    EXPECT_EQ(must_parse("sc://h/").origin(), "null");
    EXPECT_EQ(must_parse("http://[::1]/").origin(), "http://[::1]");
    // No host at all also gives an empty string here, not an error.
    EXPECT_EQ(must_parse("sc:x").host_port(), "");
}

// The second argument selects an opaque host, as used for schemes that are not special: case is
// kept and an empty host is allowed. With false the host is a domain or an IPv4 address, so
// "0x7f.1" is read as a number. Brackets mean IPv6 either way.
TEST(UrlParser, HostParserDirectly) {
    EXPECT_EQ(*weburl::parse_host("EXAMPLE.com", false), "example.com");
    EXPECT_EQ(*weburl::parse_host("EXAMPLE.com", true), "EXAMPLE.com");
    EXPECT_EQ(*weburl::parse_host("[::1]", true), "[::1]");
    EXPECT_EQ(*weburl::parse_host("0x7f.1", false), "127.0.0.1");
    EXPECT_EQ(*weburl::parse_host("", true), "");
    EXPECT_FALSE(weburl::parse_host("", false).has_value());
    EXPECT_FALSE(weburl::parse_host("[", false).has_value());
}

// ---- state override ----

Url after_override(std::string_view start, std::string_view input, ParserState state,
                   bool expect_failure = false) {
    // The override edits this Url in place. It is returned even when failure is expected, so that
    // a test can check that a refused change left the URL as it was.
    Url url = must_parse(start);
    const weburl::Result<> parsed = weburl::parse_with_override(input, url, state);
    // Success when a failure was expected is reported too, as the two flags must be equal.
    EXPECT_EQ(!parsed, expect_failure)
        << input << (parsed ? "" : ": " + parsed.error().description);
    return url;
}

TEST(UrlParserOverride, SchemeStart) {
    // Port 443 was worth writing for http but is the default of https, so the change of scheme
    // also removes it.
    EXPECT_EQ(after_override("http://h:443/", "https:", ParserState::SchemeStart).href(),
              "https://h/");
    EXPECT_EQ(after_override("http://h/", "WSS:", ParserState::SchemeStart).href(), "wss://h/");
    // Parsing stops at the colon, so "x/y" changes neither the host nor the path.
    EXPECT_EQ(after_override("http://h/", "https:x/y", ParserState::SchemeStart).href(),
              "https://h/");
    // Special and non-special do not trade places; credentials and ports keep file out.
    EXPECT_EQ(after_override("http://h/", "sc:", ParserState::SchemeStart).href(), "http://h/");
    EXPECT_EQ(after_override("sc://h/", "http:", ParserState::SchemeStart).href(), "sc://h/");
    EXPECT_EQ(after_override("http://u@h/", "file:", ParserState::SchemeStart).href(),
              "http://u@h/");
    EXPECT_EQ(after_override("http://h:8/", "file:", ParserState::SchemeStart).href(),
              "http://h:8/");
    EXPECT_EQ(after_override("file:///x", "http:", ParserState::SchemeStart).href(), "file:///x");
    // Text that is no scheme at all is a failure. The refusals above are not: they report success
    // and just leave the URL unchanged.
    EXPECT_EQ(after_override("http://h/", "1x:", ParserState::SchemeStart, true).href(),
              "http://h/");
    EXPECT_EQ(after_override("http://h/", "ht tp:", ParserState::SchemeStart, true).href(),
              "http://h/");
}

TEST(UrlParserOverride, HostnameHostAndPort) {
    EXPECT_EQ(after_override("http://h/p", "Ex.COM", ParserState::Hostname).href(),
              "http://ex.com/p");
    // A slash ends the host, and the rest of the input is ignored without an error.
    EXPECT_EQ(after_override("http://h/p", "a.com/x?y", ParserState::Hostname).href(),
              "http://a.com/p");
    // The Hostname state refuses a port, where the Host state below accepts "a:8080" and sets both
    // parts.
    EXPECT_EQ(after_override("http://h/p", "a:1", ParserState::Hostname, true).href(),
              "http://h/p");
    EXPECT_EQ(after_override("http://h/p", "a b", ParserState::Hostname, true).href(),
              "http://h/p");
    EXPECT_EQ(after_override("http://h/p", "", ParserState::Hostname, true).href(), "http://h/p");
    // A scheme that is not special may have an empty host, but not while the URL carries
    // credentials, which would then belong to no host.
    EXPECT_EQ(after_override("sc://u@h/p", "", ParserState::Hostname, true).href(), "sc://u@h/p");
    EXPECT_EQ(after_override("http://h/p", "a:8080", ParserState::Host).href(), "http://a:8080/p");
    // The file rules for localhost apply to an override as well and leave the host empty.
    EXPECT_EQ(after_override("file://h/p", "LOCALHOST", ParserState::Hostname).href(), "file:///p");
    EXPECT_EQ(after_override("file:///p", "Srv", ParserState::Hostname).href(), "file://srv/p");

    // The leading digits are used and the rest is ignored, unlike in a full parse, where "8a" is
    // an error.
    EXPECT_EQ(after_override("http://h/", "8080abc", ParserState::Port).href(), "http://h:8080/");
    EXPECT_EQ(after_override("http://h:1/", "80", ParserState::Port).href(), "http://h/");
    // Without a single leading digit there is no port to set, so this fails and the old port
    // stays. The same goes for a value out of range.
    EXPECT_EQ(after_override("http://h:1/", "abc", ParserState::Port, true).href(), "http://h:1/");
    EXPECT_EQ(after_override("http://h:1/", "99999", ParserState::Port, true).href(),
              "http://h:1/");
}

TEST(UrlParserOverride, PathQueryFragmentAndOpaquePath) {
    Url url = must_parse("http://h/old?q#f");
    // Cleared first because the path states add segments to those already there; otherwise "old"
    // would stay in front of the new path.
    url.path.clear();
    EXPECT_TRUE(weburl::parse_with_override("a/./b/..//c?d#e", url, ParserState::PathStart));
    // The "." is dropped, ".." removes b, and the double slash leaves an empty segment before c.
    // Under an override "?" and "#" do not end the path, so they are encoded, and the existing
    // query and fragment survive.
    EXPECT_EQ(url.href(), "http://h/a//c%3Fd%23e?q#f");

    Url non_special = must_parse("sc:/old");
    non_special.path.clear();
    EXPECT_TRUE(weburl::parse_with_override("", non_special, ParserState::PathStart));
    // An empty input still adds one empty segment when there is no host, which is written as "/".
    EXPECT_EQ(non_special.pathname(), "/");

    // The query has to be present, even if empty, before the override, because the parser adds its
    // output to it. The fragment below is prepared the same way.
    url.query = "";
    EXPECT_TRUE(weburl::parse_with_override("a b#c'", url, ParserState::Query));
    // The "#" is encoded instead of starting a fragment, and the single quote is encoded because
    // http is special.
    EXPECT_EQ(url.search(), "?a%20b%23c%27");

    url.fragment = "";
    EXPECT_TRUE(weburl::parse_with_override("a b`#", url, ParserState::Fragment));
    EXPECT_EQ(url.hash(), "#a%20b%60#");

    // Built by hand, not parsed: the scheme and the opaque flag are set, and the path starts out
    // empty. In an opaque path the space stays and the control character is encoded.
    Url opaque;
    opaque.scheme = "fake";
    opaque.has_opaque_path = true;
    EXPECT_TRUE(weburl::parse_with_override("a b\x01é", opaque, ParserState::OpaquePath));
    EXPECT_EQ(opaque.pathname(), "a b%01%C3%A9");

    // Tabs and newlines go, but leading and trailing spaces stay under a state override.
    Url spaced = must_parse("http://h/");
    spaced.query = "";
    EXPECT_TRUE(weburl::parse_with_override(" a\tb\n ", spaced, ParserState::Query));
    // The tab and the line feed are removed first, which leaves " ab " with a space at each end,
    // and both spaces are then encoded.
    EXPECT_EQ(*spaced.query, "%20ab%20");
}

TEST(UrlParserOverride, UserinfoSetters) {
    Url url = must_parse("http://h/");
    // Credentials need a URL with a host that is not empty and a scheme other than file, which the
    // last two checks show from the other side.
    EXPECT_FALSE(url.cannot_have_username_password_port());
    // The setters take raw text and encode the characters that would otherwise end the userinfo:
    // "@" becomes %40, ":" becomes %3A and "/" becomes %2F, so the href still reads back with h as
    // its host.
    weburl::set_username(url, "a@b:c é");
    weburl::set_password(url, "p/w");
    EXPECT_EQ(url.href(), "http://a%40b%3Ac%20%C3%A9:p%2Fw@h/");
    EXPECT_TRUE(must_parse("file:///x").cannot_have_username_password_port());
    EXPECT_TRUE(must_parse("sc:x").cannot_have_username_password_port());
}

}  // namespace
