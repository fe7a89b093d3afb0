/*
 * Checks how the content of a data: address is decoded, and whether that content carries a given
 * identity text.
 */
#include "shell/data_url.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(DataUrl, WhatItCarries) {
    // Scheme and base64 mark match in any case, and missing padding is accepted. Empty content is
    // still content: "data:," gives "", while a missing comma or a broken escape such as "%3"
    // gives none.
    const struct {
        const char* url;
        std::optional<std::string> content;
    } cases[] = {
        {"data:text/html;charset=utf-8;base64,PHA+eDwvcD4=", "<p>x</p>"},
        {"DATA:text/html;BASE64,PHA+eDwvcD4", "<p>x</p>"},
        {"data:text/html,%3Cp%3Ex%3C/p%3E", "<p>x</p>"},
        {"data:,", ""},
        {"data:text/html;base64,P*A=", std::nullopt},
        {"data:text/html,%3", std::nullopt},
        {"data:text/html", std::nullopt},
        {"about:blank", std::nullopt},
        {"https://game.example/?data:,x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(data_url_content(c.url), c.content) << c.url;
}

TEST(DataUrl, CarriesTheIdentityItWasGiven) {
    // Decodes to "<!-- abc --><p>"; the next address decodes to "<p>" alone.
    EXPECT_TRUE(data_url_carries("data:text/html;base64,PCEtLSBhYmMgLS0+PHA+", "<!-- abc -->"));
    EXPECT_FALSE(data_url_carries("data:text/html;base64,PHA+", "<!-- abc -->"));
    // An empty identity is never carried, though any text could be said to contain it.
    EXPECT_FALSE(data_url_carries("data:text/html,x", ""));
    EXPECT_FALSE(data_url_carries("about:blank", "<!-- abc -->"));
}

}  // namespace
}  // namespace shell
