/*
 * Tests how a navigation in the game window is decided and carried out. The first tests call
 * navigation_decision directly, with a parsed URL and a host, and compare the answer. The fixture
 * tests go through allow_navigation with a real App on a fake backend, whose state records each
 * URL handed to the system opener. The boolean result tells whether the page may load; the record
 * tells an opened URL from a refused one.
 */
#include <gtest/gtest.h>

#include <string>

#include "client.h"
#include "fake_backend.h"
#include "shell/opener_service.h"

namespace ostrelia {
namespace {

constexpr std::string_view HOST = "ostrelia.tolva.fr";

TEST(NavigationDecision, Rules) {
    using D = NavigationDecision;
    struct Case {
        const char* url;
        D expected;
    };
    const Case cases[] = {
        {"https://ostrelia.tolva.fr/launcher.php?client=native", D::Allow},
        {"https://ostrelia.tolva.fr:8443/any/path?q#f", D::Allow},
        {"https://user:pw@ostrelia.tolva.fr/", D::Allow},
        {"HTTPS://OSTRELIA.TOLVA.FR/", D::Allow},  // parsing folds case first
        {"https://ostrelia.tolva.fr:443/", D::Allow},
        {"about:blank", D::Allow},
        {"about:blank#x", D::Refuse},
        {"about:blank?x", D::Refuse},
        {"about:srcdoc", D::Refuse},
        {"https://www.ostrelia.tolva.fr/", D::OpenExternally},
        {"https://ostrelia.tolva.fr./", D::OpenExternally},
        {"https://tolva.fr/", D::OpenExternally},
        {"https://example.com/", D::OpenExternally},
        {"mailto:a@b.c?subject=x", D::OpenExternally},
        {"tel:+33123456789", D::OpenExternally},
        {"http://ostrelia.tolva.fr/", D::Refuse},
        {"file:///etc/passwd", D::Refuse},
        {"data:text/html,hi", D::Refuse},
        {"blob:https://ostrelia.tolva.fr/1", D::Refuse},
        {"ftp://ostrelia.tolva.fr/", D::Refuse},
        {"tolva:join?room=1", D::Refuse},
        {"ostrelia://localhost/", D::Refuse},
        {"javascript:alert(1)", D::Refuse},
    };
    for (const auto& c : cases) {
        auto url = weburl::parse(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(navigation_decision(*url, HOST), c.expected) << c.url;
    }
}

// Parsing lowers the URL's host but the host argument is compared as given, so "OSTRELIA.tolva.fr"
// cannot equal the parsed "ostrelia.tolva.fr" and the game's own page is sent outside.
TEST(NavigationDecision, UpperCaseGameHostNoLongerMatches) {
    auto url = weburl::parse("https://OSTRELIA.tolva.fr/launcher.php?client=native");
    ASSERT_TRUE(url);
    EXPECT_EQ(navigation_decision(*url, "OSTRELIA.tolva.fr"), NavigationDecision::OpenExternally);
}

struct PolicyFixture : ::testing::Test {
    // Declared before app so that it is destroyed after it: the backend built in SetUp works on
    // this state.
    FakeBackendState state;
    std::unique_ptr<shell::App> app;
    void SetUp() override {
        shell::AppBuilder builder;
        builder.service(std::make_unique<shell::OpenerService>(
            shell::OpenerOptions{.intercept_link_clicks = true}));
        auto built = builder.build(shell::ClientContext{}, fake_backend_factory(state));
        ASSERT_TRUE(built);
        app = std::move(*built);
    }
    // Dereferences the parse result unchecked, so text must be a URL that parses.
    bool allow(const char* text) { return allow_navigation(*app, *weburl::parse(text), HOST); }
};

// The whole serialized URL, with what a command line splits on percent-encoded.
TEST_F(PolicyFixture, OpensExternallyWithTheWholeSerializedUrl) {
    EXPECT_FALSE(allow("mailto:joueur@example.com?subject=Salut%20!&body=x"));
    EXPECT_FALSE(allow("https://Example.com:8080/a/../b?q=1#frag"));
    EXPECT_FALSE(allow("tel:+33 1 23"));
    ASSERT_EQ(state.host.opened.size(), 3u);
    EXPECT_EQ(state.host.opened[0].first, "mailto:joueur@example.com?subject=Salut%20!&body=x");
    // Parsing has lowered the host and resolved "/a/../b" to "/b"; the port, query and fragment
    // are kept.
    EXPECT_EQ(state.host.opened[1].first, "https://example.com:8080/b?q=1#frag");
    EXPECT_EQ(state.host.opened[2].first, "tel:+33%201%2023");
    for (const auto& opened : state.host.opened) EXPECT_FALSE(opened.second.has_value());
}

TEST_F(PolicyFixture, AllowAndRefuseOpenNothing) {
    EXPECT_TRUE(allow("https://ostrelia.tolva.fr/x"));
    EXPECT_TRUE(allow("about:blank"));
    EXPECT_FALSE(allow("http://ostrelia.tolva.fr/"));
    EXPECT_FALSE(allow("file:///tmp/x"));
    // Refused and externally opened URLs both return false, so only this empty record shows that
    // nothing was opened.
    EXPECT_TRUE(state.host.opened.empty());
}

TEST_F(PolicyFixture, AnOpenerErrorIsDropped) {
    state.host.open_error = "no handler for tel";
    EXPECT_FALSE(allow("tel:123"));
    // The attempt was made once and its failure changed nothing in the answer: the page still does
    // not load.
    EXPECT_EQ(state.host.opened.size(), 1u);
}

}  // namespace
}  // namespace ostrelia
