// The built-in context: identity, settings, policy text, catalogue and semantic versions.
#include "client_context.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "ostrelia/game_host.h"
#include "weburl/url.h"

namespace {

// Builds the whole client context once and compares its built-in values with literals, then
// examines its parts one by one: the policy text, the game host, the permission catalogue and the
// version parser. The expected values are written out rather than derived, so changing a built-in
// value means changing it here as well. Counts in the first test, such as 12 services, are broken
// down in the catalogue tests further on.
TEST(ClientContext, BuildsWithEveryBuiltInValue) {
    auto built = ostrelia::build_client_context();
    // Stops the test with the build error's own text; the reference taken next would be invalid
    // without a value.
    ASSERT_TRUE(built.has_value()) << built.error().description;
    const shell::ClientContext& context = *built;
    const shell::ClientConfig& config = context.config;

    EXPECT_EQ(config.product_name, "Tolva Marvolen \xE2\x80\x94 Ostrelia");  // U+2014 em dash
    EXPECT_EQ(config.version, "0.2.1");
    EXPECT_EQ(config.identifier, "fr.tolva.ostrelia");
    EXPECT_TRUE(config.windows.empty());
    // The configured policy must be exactly what the policy function gives for the game host, so
    // the two cannot drift apart.
    EXPECT_EQ(config.csp, ostrelia::content_security_policy(ostrelia::GAME_HOST));
    EXPECT_FALSE(config.dev_csp.has_value());
    EXPECT_TRUE(config.csp_amendment_allowed);
    EXPECT_FALSE(config.freeze_prototype);
    EXPECT_TRUE(config.extra_headers.empty());
    EXPECT_TRUE(config.page_api);
    EXPECT_FALSE(config.asset_protocol);
    EXPECT_EQ(config.frontend_dist, "../dist");
    // Compares order as well as content, so moving an icon in the list fails too.
    EXPECT_EQ(config.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                             "icons/128x128@2x.png",
                                                             "icons/icon.icns", "icons/icon.ico"}));
    EXPECT_TRUE(config.bundle_active);
    EXPECT_FALSE(config.remove_unused_commands);

    const shell::PackageInfo& package = context.package;
    EXPECT_EQ(package.name, config.product_name);
    // The package holds the version as parsed numbers, the configuration as text. Both must say
    // 0.2.1, with no pre-release or build part.
    EXPECT_EQ(package.version, (shell::SemVer{0, 2, 1, "", ""}));
    EXPECT_EQ(package.authors, "Tolva Marvolen");
    EXPECT_EQ(package.description, "Client natif d'Tolva Marvolen : Ostrelia");
    EXPECT_EQ(package.package_name, "tolva-ostrelia");

    ASSERT_TRUE(context.default_window_icon.has_value());
    // Four bytes per RGBA pixel make 1024 pixels, as in an icon of 32 by 32.
    EXPECT_EQ(context.default_window_icon->rgba.size(), 4096u);
    EXPECT_EQ(context.page_to_native, shell::PageToNativeMode::Direct);
    for (std::string_view script : context.page_api_scripts) EXPECT_FALSE(script.empty());
    EXPECT_EQ(context.access.grants.size(), 1u);
    EXPECT_EQ(context.catalogue.order.size(), 12u);
    EXPECT_EQ(context.assets.files().size(), 2u);
}

TEST(ClientContext, PolicyHasFiveDirectivesWithTheGameHost) {
    // Compares the whole text, so the order of the directives and the spacing between them are
    // fixed too.
    EXPECT_EQ(ostrelia::content_security_policy("ostrelia.tolva.fr"),
              "default-src 'self'; connect-src https://ostrelia.tolva.fr; img-src 'self' data:; "
              "style-src 'self' 'unsafe-inline'; script-src 'self' 'unsafe-inline'");
    // A second host shows that the argument is really used. The semicolons on both sides show that
    // it is the directive's only source.
    EXPECT_NE(ostrelia::content_security_policy("jeu.example.org")
                  .find("; connect-src https://jeu.example.org;"),
              std::string::npos);
}

TEST(ClientContext, GameHostIsInParsedForm) {
    // Parsing must give the constant back unchanged. If it were not already in parsed form,
    // comparing it as text with the host of a parsed address would fail.
    const auto host = weburl::parse_host(ostrelia::GAME_HOST, false);
    ASSERT_TRUE(host.has_value()) << host.error().description;
    EXPECT_EQ(*host, ostrelia::GAME_HOST);
    // Ties the address to the host constant, so that one cannot be changed without the other.
    EXPECT_EQ(ostrelia::GAME_URL,
              "https://" + std::string(ostrelia::GAME_HOST) + "/launcher.php?client=native");
    const auto url = weburl::parse(ostrelia::GAME_URL);
    ASSERT_TRUE(url.has_value());
}

TEST(PermissionCatalogue, TwelveServicesWithTheirCounts) {
    const shell::PermissionCatalogue catalogue = ostrelia::permission_catalogue();
    // Holds the number of distinct commands, of permissions and of default entries. Permissions
    // are normally twice the commands, one to allow and one to deny: 15 give 30 for "core:app".
    // The "opener" row has 3 commands but 7 permissions, because allow-default-urls names no
    // command. "core" has none of its own and only lists other sets.
    struct Row {
        const char* key;
        std::size_t commands, permissions, default_set;
    } const rows[] = {
        {"core", 0, 0, 9},           {"core:app", 15, 30, 8},
        {"core:event", 4, 8, 4},     {"core:image", 5, 10, 5},
        {"core:menu", 22, 44, 22},   {"core:path", 8, 16, 8},
        {"core:resources", 1, 2, 1}, {"core:tray", 12, 24, 12},
        {"core:webview", 18, 36, 4}, {"core:window", 78, 156, 28},
        {"opener", 3, 7, 3},         {"process", 2, 4, 2},
    };
    // Both the ordered key list and the map must have one entry per row: equal sizes, together
    // with the lookups below, rule out an extra service in either.
    ASSERT_EQ(catalogue.order.size(), std::size(rows));
    ASSERT_EQ(catalogue.services.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.key);
        EXPECT_EQ(catalogue.order[i], row.key);
        const shell::ServicePermissions& service = catalogue.services.at(row.key);
        // A set, because the allow and the deny permission name the same command, which must count
        // once.
        std::set<std::string> commands;
        for (const auto& [id, entry] : service.permissions) {
            EXPECT_EQ(id, entry.identifier);
            commands.insert(entry.commands_allowed.begin(), entry.commands_allowed.end());
            commands.insert(entry.commands_denied.begin(), entry.commands_denied.end());
            for (const std::string& command : entry.commands_allowed) {
                // Command names use underscores and permission names hyphens: reveal_item_in_dir
                // belongs to "allow-reveal-item-in-dir" and needs the twin
                // "deny-reveal-item-in-dir".
                std::string kebab = command;
                std::replace(kebab.begin(), kebab.end(), '_', '-');
                EXPECT_EQ(id, "allow-" + kebab);
                EXPECT_TRUE(service.permissions.contains("deny-" + kebab));
            }
        }
        EXPECT_EQ(commands.size(), row.commands);
        EXPECT_EQ(service.permissions.size(), row.permissions);
        EXPECT_EQ(service.default_set.size(), row.default_set);
        // The default entries of "core" name whole sets of other services, such as
        // "core:path:default", so they cannot be found among its own permissions.
        if (std::string_view(row.key) != "core") {
            for (const std::string& id : service.default_set)
                EXPECT_TRUE(service.permissions.contains(id)) << id;
        }
    }

    // The core default set: nine other sets, 92 commands in all.
    const auto& core = catalogue.services.at("core").default_set;
    EXPECT_EQ(core, (std::vector<std::string>{
                        "core:path:default", "core:event:default", "core:window:default",
                        "core:webview:default", "core:app:default", "core:image:default",
                        "core:resources:default", "core:menu:default", "core:tray:default"}));
    std::size_t total = 0;
    for (const std::string& set : core) {
        // Cuts the 8 characters of the suffix, which turns "core:path:default" into the service
        // key "core:path".
        const std::string key = set.substr(0, set.size() - std::string_view(":default").size());
        for (const std::string& id : catalogue.services.at(key).default_set) {
            // Counts commands, not entries, by following each default entry to its permission. In
            // the order listed above the sets add 8 + 4 + 28 + 4 + 8 + 5 + 1 + 22 + 12 = 92.
            total += catalogue.services.at(key).permissions.at(id).commands_allowed.size();
        }
    }
    EXPECT_EQ(total, 92u);
}

TEST(PermissionCatalogue, OpenerAndProcessPermissions) {
    const shell::PermissionCatalogue catalogue = ostrelia::permission_catalogue();
    const auto& opener = catalogue.services.at("opener");
    std::vector<std::string> ids;
    // The map is walked in key order, so the expected list is alphabetical. The default set below
    // keeps an order of its own.
    for (const auto& [id, entry] : opener.permissions) ids.push_back(id);
    EXPECT_EQ(ids,
              (std::vector<std::string>{"allow-default-urls", "allow-open-path", "allow-open-url",
                                        "allow-reveal-item-in-dir", "deny-open-path",
                                        "deny-open-url", "deny-reveal-item-in-dir"}));
    // Opening a path is left out of the defaults, although its allow permission exists.
    EXPECT_EQ(opener.default_set,
              (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir",
                                        "allow-default-urls"}));
    // This permission allows and denies no command; it only contributes a scope of address
    // patterns.
    const auto& urls = opener.permissions.at("allow-default-urls");
    EXPECT_TRUE(urls.commands_allowed.empty());
    EXPECT_TRUE(urls.commands_denied.empty());
    ASSERT_TRUE(urls.scope.has_value());
    // Compared as JSON values, so neither spacing nor the order of keys within an object matters.
    EXPECT_EQ(
        nlohmann::json(urls.scope->allow),
        nlohmann::json::parse(
            R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));
    EXPECT_TRUE(urls.scope->deny.empty());
    EXPECT_EQ(opener.permissions.at("deny-reveal-item-in-dir").commands_denied,
              std::vector<std::string>{"reveal_item_in_dir"});

    const auto& process = catalogue.services.at("process");
    EXPECT_EQ(process.default_set, (std::vector<std::string>{"allow-exit", "allow-restart"}));
    EXPECT_EQ(process.permissions.at("allow-exit").commands_allowed,
              std::vector<std::string>{"exit"});
    EXPECT_EQ(process.permissions.at("deny-restart").commands_denied,
              std::vector<std::string>{"restart"});
}

// Covers the strict grammar: three numbers, then an optional pre-release part after "-" and an
// optional build part after "+". A leading zero is refused in a version number and in a numeric
// pre-release part ("1.2.3-01") but allowed in build text ("001"). The largest 64-bit value,
// 18446744073709551615, is accepted, and one more is refused instead of wrapping to 0.
TEST(SemVer, Parse) {
    struct Case {
        const char* text;
        bool valid;
        // Left at its default in the invalid cases, where it is not compared.
        shell::SemVer version;
    } const cases[] = {
        {"0.2.1", true, {0, 2, 1, "", ""}},
        {"10.20.30", true, {10, 20, 30, "", ""}},
        {"1.0.0-alpha.1+build.5", true, {1, 0, 0, "alpha.1", "build.5"}},
        {"1.0.0-x-y-z.--", true, {1, 0, 0, "x-y-z.--", ""}},
        {"1.0.0+001", true, {1, 0, 0, "", "001"}},
        {"18446744073709551615.0.0", true, {18446744073709551615ull, 0, 0, "", ""}},
        {"18446744073709551616.0.0", false, {}},
        {"0.2", false, {}},
        {"0.2.1.0", false, {}},
        {"01.2.3", false, {}},
        {"1.2.3-01", false, {}},
        {"1.2.3-", false, {}},
        {"1.2.3+", false, {}},
        {"1.2.3-a..b", false, {}},
        {"v1.2.3", false, {}},
        {" 1.2.3", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = shell::SemVer::parse(c.text);
        // Also guards the access below, which needs a parsed value.
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(*parsed, c.version);
        }
    }
}

}  // namespace
