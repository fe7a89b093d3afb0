// The asset table, request paths, the policy amendment and the local asset server.
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "client_context.h"
#include "embedded_assets.h"
#include "ostrelia/game_host.h"

namespace {

// Checks how a stored page travels from its brotli stream to an HTTP response: a request path
// becomes a key, the key selects a stream to decode, and the page's hashes and nonces go into the
// policy sent with it. The helpers work out expected values apart from the code under test, by
// reading source files, compressing text and hashing with OpenSSL. A counting nonce source makes
// nonces predictable, so whole headers and bodies can be compared as text. The embedded table
// covers the shipped content; small tables built inside a test cover damaged streams and special
// keys.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The size variable works both ways: it goes in as the buffer's capacity and comes back as the
// number of bytes written, which the resize then trims to. Without that trim the unused tail would
// count as trailing data, which the table refuses.
std::vector<std::uint8_t> brotli(std::string_view data) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, data.size(),
                                      reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

// Gives a hash in the quoted form a policy lists as a source. A 32-byte digest becomes 44 base64
// characters (11 groups of 4), and EVP_EncodeBlock adds a terminating zero, hence the 45-byte
// buffer and the cast to a C string.
std::string sha256_source(std::string_view text) {
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    unsigned char base64[45];
    EVP_EncodeBlock(base64, digest, 32);
    return "'sha256-" + std::string(reinterpret_cast<char*>(base64)) + "'";
}

// The closure keeps its own counter, so two sources made with the same start give the same series:
// counting_nonces(100) yields 100, then 101.
shell::NonceSource counting_nonces(std::uint64_t first) {
    return [next = first]() mutable { return next++; };
}

// Compares names with exact case and returns the first match. The marker for a missing header lets
// a test tell "not sent" from "sent empty".
std::string header(const shell::HttpResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) return value;
    }
    return "<none>";
}

TEST(AssetTable, HoldsTheLocalPagesInOrder) {
    const shell::AssetTable table = ostrelia::embedded_assets();
    // Has to stop the test on a wrong count, because the next lines index both entries.
    ASSERT_EQ(table.files().size(), 2u);
    EXPECT_EQ(table.files()[0].key, "/index.html");
    EXPECT_EQ(table.files()[1].key, "/icon.svg");
    // Decoded content must equal the source file byte for byte, so a changed page needs its
    // embedded stream built again. The path macros must be string literals, since they are joined
    // to the file name by literal concatenation.
    EXPECT_EQ(table.get("/index.html"), read_file(CONTENT_FOLDER "/index.html"));
    EXPECT_EQ(table.get("/icon.svg"), read_file(SOURCE_DIR "/dist/icon.svg"));
    for (const auto& file : table.files()) {
        // A 22-bit window: WBITS is the first header field of the stream (RFC 7932, 9.1).
        ASSERT_FALSE(file.brotli.empty());
        // The low four bits are 1011: the lowest bit is set, the next three hold 5, and 17 + 5
        // gives 22.
        EXPECT_EQ(file.brotli[0] & 0x0f, 0x0b) << file.key;
    }
}

TEST(AssetTable, KeysAreExact) {
    const shell::AssetTable table = ostrelia::embedded_assets();
    // Each key is a near miss: other case, cut short, no leading slash, a slash too many, or
    // empty. Even "/" finds nothing, because turning it into "/index.html" is the work of
    // asset_key_for_path, not of the table.
    for (const char* key : {"/Index.html", "/index.HTML", "/index.htm", "/icon.sv", "index.html",
                            "/index.html/", "", "/"}) {
        EXPECT_FALSE(table.get(key).has_value()) << key;
    }
}

TEST(AssetTable, BadStreamsYieldNothing) {
    const std::string text = "<!doctype html><p>hello</p>";
    const std::vector<std::uint8_t> good = brotli(text);
    // Dropping the last two bytes leaves a stream that starts well but never reaches its end, so
    // output decoded up to that point must not be handed out.
    const std::vector<std::uint8_t> truncated(good.begin(), good.end() - 2);
    std::vector<std::uint8_t> trailing = good;
    // Here the stream itself is complete and one byte follows it. A decoder that stops at the end
    // of the stream must still notice the input left over.
    trailing.push_back(0x42);
    const std::vector<std::uint8_t> garbage{0xff, 0xff, 0xff, 0xff};
    const std::vector<std::uint8_t> empty;
    // The second and third arguments, the hashes for all keys and those for single keys, stay
    // empty because only decoding matters here.
    const shell::AssetTable table({{"/good", good},
                                   {"/truncated", truncated},
                                   {"/trailing", trailing},
                                   {"/garbage", garbage},
                                   {"/empty", empty}},
                                  {}, {});
    EXPECT_EQ(table.get("/good"), text);
    EXPECT_EQ(table.get("/good"), text);  // decoded anew on every call
    for (const char* key : {"/truncated", "/trailing", "/garbage", "/empty"}) {
        EXPECT_FALSE(table.get(key).has_value()) << key;
    }
}

TEST(AssetTable, PolicyHashes) {
    const shell::AssetTable table = ostrelia::embedded_assets();
    EXPECT_TRUE(table.policyHashes("/icon.svg").empty());
    const auto hashes = table.policyHashes("/index.html");
    // Exactly one hash is expected, for the page's single inline script; the index below relies on
    // it.
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_EQ(hashes[0].kind, shell::PolicyHash::Kind::Script);

    // The digest of the inline script exactly as stored, bounding line breaks included.
    const std::string page = *table.get("/index.html");
    // Skips the 8 characters of the opening tag, so the text starts right after it.
    const std::size_t open = page.find("<script>") + 8;
    const std::size_t close = page.find("</script>");
    // First and last match coincide only if the page has one opening script tag. Otherwise the
    // text cut out here might not be the one the hash belongs to.
    ASSERT_EQ(page.find("<script"), page.rfind("<script"));
    const std::string script = page.substr(open, close - open);
    // A browser hashes everything between the tags, so trimming either line break would give
    // another digest and the script would be blocked.
    EXPECT_EQ(script.front(), '\n');
    EXPECT_EQ(script.back(), '\n');
    EXPECT_EQ(hashes[0].source, sha256_source(script));

    // Global hashes are added to those of the key: "/a.html" gets its own and the global one, 2 in
    // all, while "/b.html", which has no entry, still gets the global one.
    const shell::AssetTable with_global(
        {}, {{shell::PolicyHash::Kind::Style, "'sha256-g'"}},
        {{"/a.html", {{shell::PolicyHash::Kind::Script, "'sha256-a'"}}}});
    EXPECT_EQ(with_global.policyHashes("/a.html").size(), 2u);
    EXPECT_EQ(with_global.policyHashes("/b.html").size(), 1u);
}

TEST(LauncherPage, IsGeneratedForTheGameHost) {
    const std::string page = *ostrelia::embedded_assets().get("/index.html");
    EXPECT_NE(page.find("const GAME_URL = \"" + std::string(ostrelia::GAME_URL) + "\";"),
              std::string::npos);
    // The stored page still carries the placeholder; a real nonce takes its place only when the
    // page is served.
    EXPECT_NE(page.find("<style nonce=\"" + std::string(shell::STYLE_NONCE_PLACEHOLDER) + "\">"),
              std::string::npos);
    EXPECT_NE(page.find("<span class=\"version\">CLIENT 0.2.1</span>"), std::string::npos);
    // The escapes are the UTF-8 bytes of the accented letters and of the single ellipsis
    // character. The next check rules out three plain dots anywhere in the page.
    EXPECT_NE(page.find("Connexion \xC3\xA0 la R\xC3\xA9publique\xE2\x80\xA6"), std::string::npos);
    EXPECT_EQ(page.find("..."), std::string::npos);
    EXPECT_EQ(page.find("@GAME"), std::string::npos);  // every template field filled in
}

// Pins how a raw path is reduced to a key. Query and fragment are dropped, one trailing slash goes
// ("/a//" becomes "/a/"), and a missing leading slash is added. An empty path or "/" means the
// start page, yet "/%2F" gives "/" and not that page. Escapes are decoded (%6F is "o"), while
// broken ones such as "/%zz" or "/%2" stay as written.
TEST(AssetKey, FromRequestPath) {
    struct Case {
        const char* path;
        const char* key;
    } const cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/icon.svg", "/icon.svg"},
        {"/icon.svg/", "/icon.svg"},
        {"/sub/page.html", "/sub/page.html"},
        {"/sub/", "/sub"},
        {"/a//", "/a/"},
        {"/ic%6Fn.svg", "/icon.svg"},
        {"/%69ndex.html", "/index.html"},
        {"/a%20b", "/a b"},
        {"/100%", "/100%"},
        {"/%zz", "/%zz"},
        {"/%2", "/%2"},
        {"/%2F", "/"},
        {"/icon.svg?v=2", "/icon.svg"},
        {"/#top", "/index.html"},
        {"icon.svg", "/icon.svg"},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::asset_key_for_path(c.path), c.key) << c.path;
}

// The extension decides the type, and a key without one falls back to plain bytes.
TEST(AssetKey, ContentTypes) {
    EXPECT_EQ(shell::content_type_for_key("/index.html"), "text/html");
    EXPECT_EQ(shell::content_type_for_key("/icon.svg"), "image/svg+xml");
    EXPECT_EQ(shell::content_type_for_key("/app.js"), "text/javascript");
    EXPECT_EQ(shell::content_type_for_key("/style.css"), "text/css");
    EXPECT_EQ(shell::content_type_for_key("/blob"), "application/octet-stream");
}

// Fixes the order in which a directive grows: its existing sources, then 'self' if missing, then
// nonces, then hashes, with nothing listed twice. With no hash and no placeholder the policy text
// comes back as it went in.
TEST(PolicyAmendment, Cases) {
    using shell::PolicyHash;
    const PolicyHash script_hash{PolicyHash::Kind::Script, "'sha256-s'"};
    const PolicyHash style_hash{PolicyHash::Kind::Style, "'sha256-t'"};
    const std::string script_ph(shell::SCRIPT_NONCE_PLACEHOLDER);
    const std::string style_ph(shell::STYLE_NONCE_PLACEHOLDER);
    struct Case {
        const char* what;
        std::string policy;
        std::vector<PolicyHash> hashes;
        // The page before the call; each placeholder in it asks for one nonce.
        std::string page;
        std::string expected_policy;
        std::string expected_page;
    } const cases[] = {
        {"nothing to add: unchanged",
         "default-src 'self'; script-src 'unsafe-inline'",
         {},
         "<p>",
         "default-src 'self'; script-src 'unsafe-inline'",
         "<p>"},
        {"hash into script-src after the existing sources",
         "style-src 'self' 'unsafe-inline'; script-src 'self' 'unsafe-inline'",
         {script_hash},
         "",
         "style-src 'self' 'unsafe-inline'; script-src 'self' 'unsafe-inline' 'sha256-s'",
         ""},
        {"'self' added first when missing",
         "script-src 'unsafe-inline'",
         {script_hash},
         "",
         "script-src 'unsafe-inline' 'self' 'sha256-s'",
         ""},
        {"a source already there is not repeated",
         "script-src 'unsafe-inline' 'sha256-s'",
         {script_hash},
         "",
         "script-src 'unsafe-inline' 'sha256-s' 'self'",
         ""},
        {"'self' in any case counts",
         "script-src 'SELF'",
         {script_hash},
         "",
         "script-src 'SELF' 'sha256-s'",
         ""},
        {"nonce then hash",
         "script-src 'self'",
         {script_hash},
         "<script nonce=\"" + script_ph + "\">",
         "script-src 'self' 'nonce-100' 'sha256-s'",
         "<script nonce=\"100\">"},
        {"each placeholder its own nonce, style to style-src",
         "default-src 'self'; style-src 'self'",
         {style_hash},
         style_ph + "|" + style_ph,
         "default-src 'self'; style-src 'self' 'nonce-100' 'nonce-101' 'sha256-t'",
         "100|101"},
        {"both directives",
         "script-src 'self'; style-src 'self'",
         {script_hash},
         script_ph + " " + style_ph,
         "script-src 'self' 'nonce-100' 'sha256-s'; style-src 'self' 'nonce-101'",
         "100 101"},
        {"missing directive is added",
         "default-src 'self'",
         {script_hash},
         "",
         "default-src 'self'; script-src 'self' 'sha256-s'",
         ""},
        {"directive names are case-insensitive; spaces and empty directives tidied",
         "  default-src 'self' ;; SCRIPT-SRC  'self'  ;",
         {script_hash},
         "",
         "default-src 'self'; SCRIPT-SRC  'self' 'sha256-s'",
         ""},
        {"only the first of two same-named directives counts",
         "style-src 'self'; style-src x",
         {style_hash},
         "",
         "style-src 'self' 'sha256-t'; style-src x",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // amend_policy writes the nonces into the string it is given, so each case works on its
        // own copy of the constant text.
        std::string page = c.page;
        // A new source for each case restarts the count at 100, which keeps the expected nonces
        // independent of the order of the cases.
        EXPECT_EQ(*shell::amend_policy(c.policy, c.hashes, page, counting_nonces(100)),
                  c.expected_policy);
        EXPECT_EQ(page, c.expected_page);
    }
}

TEST(LocalAssetServer, LauncherPageCarriesItsHashAndOneFreshStyleNonce) {
    const shell::AssetTable table = ostrelia::embedded_assets();
    const std::string policy = ostrelia::content_security_policy(ostrelia::GAME_HOST);
    // This value needs all of its 64-bit integer precision; passing through a double would change
    // its last digits.
    const shell::LocalAssetServer server(table, policy, counting_nonces(1234567890123456789ull));
    const shell::HttpResponse response = server.serve("/");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(header(response, "Content-Type"), "text/html");
    const std::string hash = table.policyHashes("/index.html")[0].source;
    // The nonce goes to style-src only, since the page has a style placeholder and no script one.
    // The hash goes to script-src. Both directives already list 'self', so it is not added again.
    EXPECT_EQ(header(response, "Content-Security-Policy"),
              "default-src 'self'; connect-src https://" + std::string(ostrelia::GAME_HOST) +
                  "; img-src 'self' data:; style-src 'self' 'unsafe-inline' "
                  "'nonce-1234567890123456789'; script-src 'self' 'unsafe-inline' " +
                  hash);
    std::string expected = *table.get("/index.html");
    // Only the first placeholder is replaced here, so the body comparison also fails if the page
    // ever holds a second one.
    expected.replace(expected.find(shell::STYLE_NONCE_PLACEHOLDER),
                     shell::STYLE_NONCE_PLACEHOLDER.size(), "1234567890123456789");
    EXPECT_EQ(response.body, expected);
}

TEST(LocalAssetServer, NoNonceMeansNoPage) {
    const shell::AssetTable table = ostrelia::embedded_assets();
    // The source reports a failure instead of a number. The page cannot go out with its
    // placeholder still in it, so the answer is a 500 with neither page nor policy.
    const shell::LocalAssetServer server(table, "default-src 'self'", [] {
        return shell::Result<std::uint64_t>(shell::Failure{"getrandom failed: no entropy"});
    });
    const shell::HttpResponse response = server.serve("/");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body, "Internal Server Error");
    EXPECT_EQ(header(response, "Content-Security-Policy"), "<none>");
}

TEST(LocalAssetServer, SystemNoncesAreFreshAndMatchThePage) {
    const shell::AssetTable table = ostrelia::embedded_assets();
    // Without a third argument the server uses its own nonce source, so the test can check only
    // form and agreement, not fixed values.
    const shell::LocalAssetServer server(table, ostrelia::content_security_policy("h.example"));
    const std::regex in_page("<style nonce=\"([0-9]+)\">");
    // Excluding semicolons keeps the match inside style-src, so a nonce in a later directive
    // cannot satisfy it.
    const std::regex in_header("style-src [^;]*'nonce-([0-9]+)'");
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const shell::HttpResponse response = server.serve("/index.html");
        std::smatch page_nonce, header_nonce;
        ASSERT_TRUE(std::regex_search(response.body, page_nonce, in_page));
        // Kept in a named string because the match results point into the searched text and must
        // not outlive it.
        const std::string csp = header(response, "Content-Security-Policy");
        ASSERT_TRUE(std::regex_search(csp, header_nonce, in_header)) << csp;
        EXPECT_EQ(page_nonce[1], header_nonce[1]);
        EXPECT_LE(page_nonce[1].length(), 20);  // a 64-bit number in decimal
        seen.insert(page_nonce[1]);
    }
    // A repeated nonce would collapse into one entry of the set, so 8 entries mean 8 different
    // nonces.
    EXPECT_EQ(seen.size(), 8u);
}

TEST(LocalAssetServer, OtherFilesAndUnknownPaths) {
    const shell::AssetTable table = ostrelia::embedded_assets();
    const shell::LocalAssetServer server(table, "default-src 'self'", counting_nonces(1));
    const shell::HttpResponse icon = server.serve("/icon.svg");
    EXPECT_EQ(icon.status, 200);
    EXPECT_EQ(header(icon, "Content-Type"), "image/svg+xml");
    // The policy accompanies the page, not the image, and a 404 carries none either.
    EXPECT_EQ(header(icon, "Content-Security-Policy"), "<none>");
    EXPECT_EQ(icon.body, *table.get("/icon.svg"));

    // The server makes no guesses: case must match, a stray dot counts, and "/index" is not
    // completed to "/index.html".
    for (const char* path : {"/missing", "/Index.html", "/icon.svg.", "/index"}) {
        const shell::HttpResponse missing = server.serve(path);
        EXPECT_EQ(missing.status, 404) << path;
        EXPECT_EQ(header(missing, "Content-Security-Policy"), "<none>");
    }
}

TEST(LocalAssetServer, PageWithoutHashOrPlaceholderKeepsThePolicy) {
    // The script has no hash in the table. The server does not compute one while serving, so the
    // policy must come out unchanged.
    const std::vector<std::uint8_t> stream = brotli("<script>alert(1)</script>");
    const shell::AssetTable table({{"/plain.html", stream}}, {}, {});
    const std::string policy = ostrelia::content_security_policy("h.example");
    const shell::LocalAssetServer server(table, policy, counting_nonces(1));
    EXPECT_EQ(header(server.serve("/plain.html"), "Content-Security-Policy"), policy);
}

// A request whole, as a back end hands it over: method and full address.
TEST(LocalAssetServer, AnswersWholeRequests) {
    const std::vector<std::uint8_t> stream = brotli("<p>page</p>");
    // The key with a real space can be reached only through the %20 in the address.
    const shell::AssetTable table({{"/index.html", stream}, {"/a b.html", stream}}, {}, {});
    const shell::LocalAssetServer server(table, "default-src 'self'", counting_nonces(1));
    struct Case {
        const char* method;
        const char* url;
        int status;
        bool body;
    };
    // The PUT to a foreign host gets 404 and not 405, so the address is judged before the method.
    // Method names are case-sensitive, as "get" shows, and HEAD succeeds without a body. Added
    // text, a port or a user name in the host makes it another address.
    const Case cases[] = {
        {"GET", "ostrelia://localhost/", 200, true},
        {"GET", "ostrelia://localhost", 200, true},
        {"GET", "ostrelia://localhost?x=1#y", 200, true},
        {"GET", "ostrelia://localhost/index.html?x", 200, true},
        {"GET", "ostrelia://localhost/a%20b.html", 200, true},
        {"HEAD", "ostrelia://localhost/", 200, false},
        {"GET", "ostrelia://localhost/missing", 404, true},
        {"POST", "ostrelia://localhost/", 405, true},
        {"get", "ostrelia://localhost/", 405, true},
        {"PUT", "ostrelia://localhost.evil/", 404, true},
        {"GET", "ostrelia://localhost.evil/", 404, true},
        {"GET", "ostrelia://localhost:1/", 404, true},
        {"GET", "ostrelia://user@localhost/", 404, true},
        {"GET", "ostrelia://other/", 404, true},
        {"GET", "https://localhost/", 404, true},
        {"GET", "", 404, true},
    };
    for (const Case& c : cases) {
        // No requester is given here, as with an engine that does not tell who asks; the request
        // is then judged by address and method alone.
        const shell::HttpResponse response = server.answer({c.method, c.url, std::nullopt});
        EXPECT_EQ(response.status, c.status) << c.method << " " << c.url;
        EXPECT_EQ(!response.body.empty(), c.body) << c.method << " " << c.url;
        if (c.status == 200) {
            EXPECT_EQ(header(response, "Content-Security-Policy"), "default-src 'self'");
        }
    }
    // Who asks, where the engine tells: only the origin itself.
    shell::LocalRequester own;
    // Only the document shown in the view is set; no foreign origin is named, so the request
    // counts as the page's own.
    own.view_document = "ostrelia://localhost/";
    EXPECT_EQ(server.answer({"GET", "ostrelia://localhost/", own}).status, 200);
    shell::LocalRequester other = own;
    other.origin = "https://ostrelia.tolva.fr";
    EXPECT_EQ(server.answer({"GET", "ostrelia://localhost/", other}).status, 403);
    // With the two lines around it this shows the order of the checks: address first (404), then
    // requester (403), then method, since a foreign POST gets 403 and not 405.
    EXPECT_EQ(server.answer({"POST", "ostrelia://localhost/", other}).status, 403);
    EXPECT_EQ(server.answer({"GET", "ostrelia://elsewhere/", other}).status, 404);
}

}  // namespace
