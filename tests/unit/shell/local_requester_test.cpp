#include "shell/local_requester.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace shell {
namespace {

TEST(LocalRequester, OnlyTheOriginItselfIsAnswered) {
    const std::optional<std::string> none;
    struct Case {
        std::optional<std::string> origin;
        std::optional<std::string> referrer;
        std::string view;
        bool answered;
    };
    const std::string page = "ostrelia://localhost/index.html";
    const weburl::Origin local = weburl::Origin::tuple("ostrelia", "localhost", std::nullopt);
    const Case cases[] = {
        // The view's own navigation to the origin, and the launcher page's own requests.
        {none, none, "ostrelia://localhost/", true},
        {none, page, page, true},
        {"ostrelia://localhost", page, page, true},
        {"OSTRELIA://localhost", page, page, true},  // schemes are case-insensitive
        // A synchronous request of the game page, of a frame of another host, of an opaque
        // (sandboxed) document: the Origin header names the requester.
        {"https://game.example", "https://game.example/", "https://game.example/", false},
        {"https://frame.example", none, "https://game.example/", false},
        {"null", none, "https://game.example/", false},
        {"null", none, page, false},
        // A requester that strips its headers is still in a view on another document.
        {none, none, "https://game.example/", false},
        {none, none, "", false},
        // Look-alikes of the origin.
        {"ostrelia://localhost:1", none, page, false},
        {"ostrelia://localhost.evil", none, page, false},
        {"ostrelia://localhost/index.html", none, page, false},  // an address, not an origin
        {none, "ostrelia://localhost.evil/", page, false},
        {none, "ostrelia://user@localhost/", page, false},
        {none, "https://localhost/", page, false},
        {none, none, "ostrelia://localhost:8/", false},
        {none, none, "ostrelia-x://localhost/", false},
    };
    for (const auto& c : cases) {
        const LocalRequester requester{c.origin, c.referrer, c.view};
        EXPECT_EQ(is_local_requester(requester, local), c.answered)
            << c.origin.value_or("-") << " " << c.referrer.value_or("-") << " " << c.view;
    }
}

}  // namespace
}  // namespace shell
