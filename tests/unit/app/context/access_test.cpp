// The page permissions: which calls the built-in tables allow, and the access check's rules.
#include <gtest/gtest.h>

#include "client_context.h"
#include "ostrelia/game_host.h"

namespace {

using Outcome = shell::PageCallDecision::Outcome;

// Uses the product's own table builder with a fixed host and window label, so the URLs and labels
// written out in kCalls stay valid whatever the built-in host is.
shell::AccessTables built_in_tables() {
    auto tables = ostrelia::build_access_tables("ostrelia.tolva.fr", "main");
    EXPECT_TRUE(tables.has_value()) << (tables ? "" : tables.error().description);
    return std::move(*tables);
}

// One page call and the answer expected for it: the command, where it comes from, and which grant
// lets it through.
struct CallCase {
    const char* what;
    const char* command;
    const char* window;
    const char* webview;
    bool local;
    // Read only when local is false; rows for local pages leave it empty.
    const char* url;
    Outcome outcome;
    // The index follows the order in which the tables hold the grants for exit: 0 is the local
    // caller, 1 the game host. Reordering them in the builder breaks these rows.
    int grant;  // index of the one grant that applies, -1 for none
};

// Most refusals change one thing from an allowed call: the scheme, host, port, window label or
// command. Labels and commands match whole and with their case, so "Main", "main2" and "Exit"
// fail. Commands without the "plugin:" prefix follow another rule: with no application commands
// declared, a local page's call is left unchecked and a remote page's is refused. The channel
// fetch is unchecked even from a foreign host and window.
const CallCase kCalls[] = {
    {"local page in main", "plugin:process|exit", "main", "main", true, "", Outcome::Allowed, 0},
    {"game URL", "plugin:process|exit", "main", "main", false,
     "https://ostrelia.tolva.fr/launcher.php?client=native", Outcome::Allowed, 1},
    {"game host root", "plugin:process|exit", "main", "main", false, "https://ostrelia.tolva.fr/",
     Outcome::Allowed, 1},
    {"game host deep path, fragment", "plugin:process|exit", "main", "main", false,
     "https://ostrelia.tolva.fr/a/b/c.php?x=1&y#part", Outcome::Allowed, 1},
    {"game host, explicit default port", "plugin:process|exit", "main", "main", false,
     "https://ostrelia.tolva.fr:443/jeu", Outcome::Allowed, 1},
    {"web view label does not matter", "plugin:process|exit", "main", "other", false,
     "https://ostrelia.tolva.fr/", Outcome::Allowed, 1},
    {"other host", "plugin:process|exit", "main", "main", false, "https://example.com/",
     Outcome::Refused, -1},
    {"host as a prefix", "plugin:process|exit", "main", "main", false,
     "https://ostrelia.tolva.fr.example.com/", Outcome::Refused, -1},
    {"subdomain", "plugin:process|exit", "main", "main", false, "https://www.ostrelia.tolva.fr/",
     Outcome::Refused, -1},
    {"plain http", "plugin:process|exit", "main", "main", false, "http://ostrelia.tolva.fr/",
     Outcome::Refused, -1},
    {"other port", "plugin:process|exit", "main", "main", false, "https://ostrelia.tolva.fr:8443/",
     Outcome::Refused, -1},
    {"about:blank", "plugin:process|exit", "main", "main", false, "about:blank", Outcome::Refused,
     -1},
    {"local page, other window", "plugin:process|exit", "other", "main", true, "", Outcome::Refused,
     -1},
    {"game page, other window", "plugin:process|exit", "other", "main", false,
     "https://ostrelia.tolva.fr/", Outcome::Refused, -1},
    {"window label case", "plugin:process|exit", "Main", "Main", true, "", Outcome::Refused, -1},
    {"window label prefix", "plugin:process|exit", "main2", "main2", true, "", Outcome::Refused,
     -1},
    {"restart, local", "plugin:process|restart", "main", "main", true, "", Outcome::Refused, -1},
    {"restart, game", "plugin:process|restart", "main", "main", false, "https://ostrelia.tolva.fr/",
     Outcome::Refused, -1},
    {"open_url", "plugin:opener|open_url", "main", "main", false, "https://ostrelia.tolva.fr/",
     Outcome::Refused, -1},
    {"open_path", "plugin:opener|open_path", "main", "main", true, "", Outcome::Refused, -1},
    {"reveal_item_in_dir", "plugin:opener|reveal_item_in_dir", "main", "main", false,
     "https://ostrelia.tolva.fr/", Outcome::Refused, -1},
    {"core app name", "plugin:app|name", "main", "main", true, "", Outcome::Refused, -1},
    {"core bundle type", "plugin:app|bundle_type", "main", "main", false,
     "https://ostrelia.tolva.fr/", Outcome::Refused, -1},
    {"core event listen", "plugin:event|listen", "main", "main", true, "", Outcome::Refused, -1},
    {"core window title", "plugin:window|set_title", "main", "main", false,
     "https://ostrelia.tolva.fr/", Outcome::Refused, -1},
    {"exit with another case", "plugin:process|Exit", "main", "main", true, "", Outcome::Refused,
     -1},
    {"unprefixed from a local page", "exit", "main", "main", true, "", Outcome::Unchecked, -1},
    {"unprefixed from the game page", "exit", "main", "main", false, "https://ostrelia.tolva.fr/",
     Outcome::Refused, -1},
    {"channel fetch", std::string_view(shell::CHANNEL_FETCH_COMMAND).data(), "other", "other",
     false, "https://example.com/", Outcome::Unchecked, -1},
};

TEST(PageCallAccess, BuiltInTablesAnswerEachCall) {
    const shell::AccessTables tables = built_in_tables();
    // Fetched once, from the same tables that are passed to the check, because the decision is
    // compared by address below.
    const auto& exit_grants = tables.grants.at("plugin:process|exit");
    for (const CallCase& call : kCalls) {
        SCOPED_TRACE(call.what);
        const auto origin =
            call.local ? shell::CallOrigin::Local() : shell::CallOrigin::Remote(call.url);
        const auto decision =
            shell::authorize_page_call(tables, call.command, {call.window, call.webview, origin});
        EXPECT_EQ(decision.outcome, call.outcome);
        if (call.grant >= 0) {
            ASSERT_EQ(decision.grants.size(), 1u);
            // Compares addresses, not contents: the decision points into the tables, so they must
            // outlive it and must not be changed while it is in use.
            EXPECT_EQ(decision.grants[0], &exit_grants[static_cast<std::size_t>(call.grant)]);
            EXPECT_TRUE(decision.scopes.empty());  // process has no service scope
        } else {
            // Holds for refused and unchecked calls alike: neither has a grant to name.
            EXPECT_TRUE(decision.grants.empty());
        }
        if (call.outcome == Outcome::Refused) {
            // A refusal must tell the page's developer which command was blocked and that the
            // access-control list blocked it.
            EXPECT_NE(decision.error.find(call.command), std::string::npos) << decision.error;
            EXPECT_NE(decision.error.find("access-control list"), std::string::npos);
        }
    }
}

// Counts everything in the tables, so that a permission added to the builder fails here even if no
// row of kCalls happens to call it.
TEST(PageCallAccess, BuiltInTablesHoldExactlyTheTwoGrantsAndTheOpenerScope) {
    const shell::AccessTables tables = built_in_tables();
    // Only the exit command has an entry; restart, the opener's commands and the core ones are
    // refused because nothing grants them.
    ASSERT_EQ(tables.grants.size(), 1u);
    const auto& grants = tables.grants.at("plugin:process|exit");
    ASSERT_EQ(grants.size(), 2u);
    // This order, local then remote, is what the grant indexes in kCalls rely on.
    EXPECT_TRUE(std::holds_alternative<shell::LocalCaller>(grants[0].caller));
    const auto& remote = std::get<shell::RemoteCaller>(grants[1].caller);
    EXPECT_EQ(remote.pattern_text, "https://ostrelia.tolva.fr/*");
    for (const auto& grant : grants) {
        ASSERT_EQ(grant.window_patterns.size(), 1u);
        EXPECT_EQ(grant.window_patterns[0].pattern(), "main");
        // With no web-view pattern, the window label alone decides, which is why a call from web
        // view "other" in window "main" is allowed.
        EXPECT_TRUE(grant.webview_patterns.empty());
        EXPECT_FALSE(grant.scope.has_value());
    }
    EXPECT_TRUE(tables.denies.empty());
    EXPECT_TRUE(tables.command_scopes.empty());
    // While this is false, a local page's unprefixed commands are answered Unchecked instead of
    // being looked up among the grants.
    EXPECT_FALSE(tables.app_commands_declared);
    ASSERT_EQ(tables.service_scopes.size(), 1u);
    const auto& opener = tables.service_scopes.at("opener");
    // Compared as JSON, so the entries and their order both count. The scope exists although no
    // opener command is granted to pages: alone, it allows no call.
    EXPECT_EQ(
        nlohmann::json(opener.allow),
        nlohmann::json::parse(
            R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));
    EXPECT_TRUE(opener.deny.empty());
}

// The remote pattern must come from the host argument: with "jeu.example.org" the usual game host
// becomes a stranger and is refused.
TEST(PageCallAccess, RemotePatternFollowsTheGameHost) {
    auto tables = ostrelia::build_access_tables("jeu.example.org", "main");
    ASSERT_TRUE(tables.has_value());
    const auto allowed = [&](const char* url) {
        return shell::authorize_page_call(*tables, "plugin:process|exit",
                                          {"main", "main", shell::CallOrigin::Remote(url)})
                   .outcome == Outcome::Allowed;
    };
    EXPECT_TRUE(allowed("https://jeu.example.org/launcher.php?client=native"));
    EXPECT_FALSE(allowed("https://ostrelia.tolva.fr/launcher.php?client=native"));
}

// The rules of the check that the built-in tables do not exercise: deny entries, web-view
// patterns, command scopes, service scopes, declared application commands.
TEST(PageCallAccess, DenyWebviewPatternsAndScopes) {
    shell::AccessTables tables;
    // Dereferences the result unchecked, so it is meant for the fixed, well-formed patterns of
    // this test only.
    auto glob = [](const char* p) { return std::move(*weburl::Glob::create(p)); };
    // The fields are caller, window patterns, web-view patterns and scope number. This grant has
    // no window pattern and applies through the web view's label; 7 is the key of its entry in
    // command_scopes.
    tables.grants["plugin:opener|open_url"].push_back(
        {shell::LocalCaller{}, {}, {glob("view-*")}, std::uint64_t{7}});
    // Applies to any window and names no scope of its own, so it adds a grant but no command scope
    // to the decision.
    tables.grants["plugin:opener|open_url"].push_back(
        {shell::LocalCaller{}, {glob("*")}, {}, std::nullopt});
    tables.grants["plugin:window|title"].push_back({shell::LocalCaller{}, {glob("*")}, {}, {}});
    tables.grants["greet"].push_back({shell::LocalCaller{}, {glob("main")}, {}, {}});
    // Covers exactly the callers and windows that the grant for the same command covers, to show
    // which of the two wins.
    tables.denies["plugin:window|title"].push_back({shell::LocalCaller{}, {glob("*")}, {}, {}});
    tables.command_scopes[7].allow.push_back({{"url", "https://a/*"}});
    tables.service_scopes["opener"].allow.push_back({{"url", "https://*"}});
    tables.service_scopes["core:window"].allow.push_back({{"w", 1}});

    const auto local = shell::CallOrigin::Local();
    // Window "w" satisfies the second grant and web view "view-1" the first, so both are reported,
    // in table order. The scopes are then the first grant's command scope, number 7, followed by
    // the scope of the service named in the command, "opener".
    auto both =
        shell::authorize_page_call(tables, "plugin:opener|open_url", {"w", "view-1", local});
    ASSERT_EQ(both.outcome, Outcome::Allowed);
    ASSERT_EQ(both.grants.size(), 2u);
    ASSERT_EQ(both.scopes.size(), 2u);
    EXPECT_EQ(both.scopes[0], &tables.command_scopes.at(7));
    EXPECT_EQ(both.scopes[1], &tables.service_scopes.at("opener"));

    // Web view "other" does not match "view-*": only the second grant is left, and with it only
    // the service scope.
    auto one = shell::authorize_page_call(tables, "plugin:opener|open_url", {"w", "other", local});
    ASSERT_EQ(one.grants.size(), 1u);
    EXPECT_EQ(one.scopes,
              std::vector<const shell::ServiceScope*>{&tables.service_scopes.at("opener")});

    // The deny entry wins although a grant matches the same call.
    EXPECT_EQ(shell::authorize_page_call(tables, "plugin:window|title", {"w", "w", local}).outcome,
              Outcome::Refused);

    // Once application commands are declared, unprefixed ones need a grant even from a local page:
    // "greet" passes in main by its grant and is refused in another window, and "other", which has
    // none, is refused everywhere it is tried here.
    tables.app_commands_declared = true;
    EXPECT_EQ(shell::authorize_page_call(tables, "greet", {"main", "main", local}).outcome,
              Outcome::Allowed);
    EXPECT_EQ(shell::authorize_page_call(tables, "greet", {"other", "other", local}).outcome,
              Outcome::Refused);
    EXPECT_EQ(shell::authorize_page_call(tables, "other", {"main", "main", local}).outcome,
              Outcome::Refused);
}

TEST(RemoteCaller, CompletesQueryFragmentAndPath) {
    struct Case {
        const char* pattern;
        const char* url;
        bool matches;
    } const cases[] = {
        {"https://h.example/*", "https://h.example/a?b#c", true},
        {"https://h.example", "https://h.example/a/b?q=1#f", true},
        {"https://h.example/", "https://h.example/deep/path?q#f", true},
        {"https://h.example/page", "https://h.example/page?q=1#f", true},
        {"https://h.example/page", "https://h.example/other", false},
        {"https://h.example/x?a=1", "https://h.example/x?a=1#f", true},
        {"https://h.example/x?a=1", "https://h.example/x?a=2", false},
        {"https://h.example/x?", "https://h.example/x?any=thing#f", true},
        {"https://h.example/x#top", "https://h.example/x?any#top", true},
        {"https://h.example/x#top", "https://h.example/x#bottom", false},
        {"https://h.example/*", "http://h.example/", false},
        {"https://h.example/*", "https://h.example/launcher.php?client=native", true},
        {"https://h.example/*", "https://h.example/#x", true},
        {"https://h.example/*", "https://h.example:443/", true},
        {"https://h.example/*", "https://user@h.example/", true},
        {"https://h.example/*", "https://sub.h.example/", false},
        {"https://h.example/*", "https://h.example.evil.example/", false},
        {"https://h.example/*", "https://h.example:8443/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " vs " + c.url);
        auto caller = shell::make_remote_caller(c.pattern);
        ASSERT_TRUE(caller.has_value()) << caller.error().description;
        // The text is kept as it was written, even when the compiled pattern has been completed.
        EXPECT_EQ(caller->pattern_text, c.pattern);
        EXPECT_EQ(caller->pattern.test(std::string_view(c.url)), c.matches);
    }
}

// The brace group is never closed, so the pattern cannot compile; the error has to quote it so
// that the faulty entry can be found.
TEST(RemoteCaller, BadPatternIsAnErrorNamingIt) {
    auto caller = shell::make_remote_caller("https://{bad/*");
    ASSERT_FALSE(caller.has_value());
    EXPECT_NE(caller.error().description.find("https://{bad/*"), std::string::npos);
}

// Each argument ends up in a different kind of pattern: the host in the remote URL pattern, where
// "(" opens a group that is not closed, and the label in a window glob, where "[" does the same
// for a character class. Either one must fail the whole build instead of yielding tables without
// that grant.
TEST(AccessTablesBuilding, BadPatternsMakeBuildingFail) {
    auto bad_host = ostrelia::build_access_tables("(bad", "main");
    ASSERT_FALSE(bad_host.has_value());
    // The error quotes the complete URL pattern built around the host, not the bare host.
    EXPECT_NE(bad_host.error().description.find("https://(bad/*"), std::string::npos);

    auto bad_label = ostrelia::build_access_tables("ostrelia.tolva.fr", "[main");
    ASSERT_FALSE(bad_label.has_value());
    EXPECT_NE(bad_label.error().description.find("[main"), std::string::npos);
}

}  // namespace
