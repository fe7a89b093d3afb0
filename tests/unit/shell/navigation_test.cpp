#include "shell/navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

TEST(DecideNavigation, PutsParsedTargetsToTheHandler) {
    std::vector<std::string> seen;
    NavigationHandler handler = [&](const weburl::Url& url) {
        seen.push_back(url.serialize());
        return url.scheme == "https";
    };
    EXPECT_TRUE(decide_navigation(handler, "HTTPS://Example.COM/a"));
    EXPECT_FALSE(decide_navigation(handler, "http://example.com/"));
    EXPECT_EQ(seen, (std::vector<std::string>{"https://example.com/a", "http://example.com/"}));
}

TEST(DecideNavigation, RefusesWhatDoesNotParseWithoutAsking) {
    int calls = 0;
    NavigationHandler handler = [&](const weburl::Url&) { return ++calls, true; };
    for (const char* target : {"", "not a url", "https://exa mple.com/", "http://[::1/"}) {
        EXPECT_FALSE(decide_navigation(handler, target)) << target;
    }
    EXPECT_EQ(calls, 0);
}

TEST(DecideNavigation, NoHandlerAllows) {
    EXPECT_TRUE(decide_navigation(NavigationHandler{}, "https://example.com/"));
    EXPECT_FALSE(decide_navigation(NavigationHandler{}, "::"));
}

TEST(CallOrigin, FromTheFramesDocumentAddress) {
    struct Case {
        const char* url;
        bool local;
    };
    const Case cases[] = {
        {"ostrelia://localhost/", true},
        {"ostrelia://localhost/index.html?x#y", true},
        {"OSTRELIA://localhost/", true},  // schemes are case-insensitive
        {"https://ostrelia.tolva.fr/launcher.php?client=native", false},
        {"https://localhost/", false},
        {"ostrelia-x://localhost/", false},
        {"about:blank", false},
        {"", false},
        {"garbage", false},
    };
    for (const auto& c : cases) {
        const CallOrigin origin = call_origin_for_document(c.url, "ostrelia");
        EXPECT_EQ(origin.local, c.local) << c.url;
        EXPECT_EQ(origin.url, c.local ? std::string() : std::string(c.url)) << c.url;
    }
}

TEST(CallOrigin, NoLocalSchemeMeansAlwaysRemote) {
    EXPECT_FALSE(call_origin_for_document("ostrelia://localhost/", "").local);
}

}  // namespace
}  // namespace shell
