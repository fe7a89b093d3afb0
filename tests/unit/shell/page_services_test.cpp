// The process and opener services on their own: argument checks, scopes, scripts.
#include <gtest/gtest.h>

#include "fake_service_host.h"
#include "shell/opener_service.h"
#include "shell/page_api.h"
#include "shell/process_service.h"

namespace {

// Runs one command through invoke, the entry that takes its name, arguments and scopes together.
// The scopes are plain pointers, so each ServiceScope must outlive the call; the empty default
// serves the process tests, and the opener tests pass their own list.
shell::CommandResult run(shell::Service& service, std::string_view command,
                         const nlohmann::json& args,
                         const std::vector<const shell::ServiceScope*>& scopes = {}) {
    return service.invoke(shell::CommandCall{command, args, scopes});
}

// The refused `exit` carries code 1 so that it would show: had it reached the host before
// initialize, exits would hold 1 as well and the later comparisons with {0} would fail.
TEST(ProcessService, RestartAndUnknownCommands) {
    FakeServiceHost host;
    shell::ProcessService process;
    EXPECT_FALSE(run(process, "exit", {{"code", 1}}).has_value()) << "not initialized";
    ASSERT_TRUE(process.initialize(host));
    EXPECT_TRUE(run(process, "restart", nlohmann::json::object()).has_value());
    EXPECT_EQ(host.restarts, 1);
    EXPECT_EQ(host.exits, std::vector<int>{0});  // the new instance runs: this one ends
    const auto unknown = run(process, "kill", nlohmann::json::object());
    EXPECT_FALSE(unknown);
    EXPECT_EQ(unknown.error().description, "command `kill` not found in service `process`");
    // Still the single entry left by `restart`: the unknown command ended nothing.
    EXPECT_EQ(host.exits, std::vector<int>{0});
}

TEST(WildcardMatches, Table) {
    // A text of 3000 letters against a form that needs a final b. A matcher that tried each way to
    // place the four a's would face about 3.4e12 of them, so the row guards the running time as
    // well as the answer. The table keeps only the c_str() pointer, so this string has to outlive
    // it.
    const std::string many_a(3000, 'a');
    const struct {
        const char* form;
        const char* text;
        bool match;
    } cases[] = {
        {"https://*", "https://example.com/", true},
        {"https://*", "https://", true},
        {"https://*", "http://example.com", false},
        {"mailto:*", "mailto:a@b", true},
        {"mailto:*", "xmailto:a@b", false},
        {"*", "", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"exact", "exact", true},
        {"exact", "exactly", false},
        {"*.png", "/x/y.png", true},
        {"*a*a*a*a*b", many_a.c_str(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::wildcard_matches(c.form, c.text), c.match) << c.form << " / " << c.text;
    }
}

// The first list of a ServiceScope allows and the second denies. The service's list mixes a usable
// URL entry with a path entry, a bare string and a number under "url"; the http address stays
// refused, so none of those three widens what URLs may be opened.
TEST(OpenerScope, DenyWinsAndForeignEntriesMatchNothing) {
    shell::ServiceScope service{
        {{{"url", "https://*"}}, {{"path", "*"}}, nlohmann::json("https://*"), {{"url", 3}}}, {}};
    // A scope that only denies: it grants nothing by itself and takes its address out of what the
    // other scope grants.
    shell::ServiceScope command{{}, {{{"url", "https://evil.test/*"}}}};
    std::vector<const shell::ServiceScope*> scopes{&service};
    EXPECT_TRUE(shell::opener_scope_allows(scopes, "url", "https://evil.test/x"));
    EXPECT_FALSE(shell::opener_scope_allows(scopes, "url", "http://example.com"));
    scopes.insert(scopes.begin(), &command);
    EXPECT_FALSE(shell::opener_scope_allows(scopes, "url", "https://evil.test/x"));
    EXPECT_TRUE(shell::opener_scope_allows(scopes, "url", "https://good.test/x"));
    EXPECT_TRUE(shell::opener_scope_allows(scopes, "path", "/home"));
    // With no scope at all nothing is allowed: permission has to be granted, not merely left
    // undenied.
    EXPECT_FALSE(shell::opener_scope_allows({}, "url", "https://good.test/x"));
}

// Gives each test a fresh host and an opener already initialized with it. The host is declared
// before the opener, so it is built first and destroyed last, and stays valid for as long as the
// opener exists.
class OpenerCommands : public ::testing::Test {
  protected:
    OpenerCommands() { EXPECT_TRUE(opener.initialize(host)); }
    FakeServiceHost host;
    shell::OpenerService opener;
    // One entry for each kind, because a URL entry says nothing about paths and the reverse.
    shell::ServiceScope everything{{{{"url", "*"}}, {{"path", "*"}}}, {}};
    std::vector<const shell::ServiceScope*> scopes{&everything};
};

// The widest scope is passed on purpose, so that a refusal can come only from the arguments or
// from the command's name.
TEST_F(OpenerCommands, ArgumentsAreChecked) {
    const struct {
        const char* command;
        nlohmann::json args;
    } bad[] = {
        {"open_url", nlohmann::json::object()},
        {"open_url", {{"url", 1}}},
        {"open_url", {{"url", "https://a"}, {"with", 2}}},
        {"open_path", {{"path", nullptr}}},
        {"reveal_item_in_dir", nlohmann::json::object()},
        {"reveal_item_in_dir", {{"paths", nlohmann::json::array()}}},
        {"reveal_item_in_dir", {{"paths", {"/a", 2}}}},
        {"open_everything", nlohmann::json::object()},
    };
    for (const auto& c : bad)
        EXPECT_FALSE(run(opener, c.command, c.args, scopes).has_value()) << c.args;
    // Checked once after the loop, as the host gathers what happened over the rows. For the list
    // {"/a", 2} it also shows that the valid first path is not revealed before the second one is
    // rejected.
    EXPECT_TRUE(host.nothing_happened());
}

TEST_F(OpenerCommands, OpenAndRevealWithinTheScope) {
    EXPECT_TRUE(run(opener, "open_url", {{"url", "tel:+33100000000"}, {"with", "app"}}, scopes)
                    .has_value());
    EXPECT_TRUE(run(opener, "open_path", {{"path", "/tmp"}}, scopes).has_value());
    // `paths` may be one string or a list; a single string reaches the host as a list of one.
    EXPECT_TRUE(run(opener, "reveal_item_in_dir", {{"paths", "/tmp/a"}}, scopes).has_value());
    EXPECT_TRUE(run(opener, "reveal_item_in_dir", {{"paths", {"/a", "/b"}}}, scopes).has_value());
    // Only the URL and the path count as opened. Reveals go to a list of their own, with one entry
    // for each command rather than for each path.
    ASSERT_EQ(host.opened.size(), 2u);
    EXPECT_EQ(host.opened[0].second, std::optional<std::string>("app"));
    EXPECT_EQ(host.revealed, (std::vector<std::vector<std::string>>{{"/tmp/a"}, {"/a", "/b"}}));

    // The client's own scope holds URLs only: paths are outside it.
    shell::ServiceScope urls{{{{"url", "https://*"}}}, {}};
    EXPECT_FALSE(run(opener, "open_path", {{"path", "/tmp"}}, {&urls}).has_value());
    EXPECT_FALSE(run(opener, "reveal_item_in_dir", {{"paths", "/tmp"}}, {&urls}).has_value());

    // A URL reaches its handler as one argument; programs and shares are never opened.
    host.opened.clear();
    EXPECT_TRUE(run(opener, "open_url", {{"url", "tel:+33\" --injecte \"1"}}, scopes));
    // Called directly, without a command or a scope, the URL is still encoded: the two spaces
    // become %20.
    EXPECT_TRUE(opener.open_url("mailto:a@example.com -attach x"));
    ASSERT_EQ(host.opened.size(), 2u);
    EXPECT_EQ(host.opened[0].first, "tel:+33%22%20--injecte%20%221");
    EXPECT_EQ(host.opened[1].first, "mailto:a@example.com%20-attach%20x");
    const auto program = run(opener, "open_path", {{"path", "C:\\x\\calc.exe"}}, scopes);
    ASSERT_FALSE(program);
    EXPECT_EQ(program.error().description,
              "command `open_path`: the path `C:\\x\\calc.exe` names a program or a script, "
              "which is never opened");
    // The scope allows every path and the share is refused all the same: no scope entry can lift
    // this rule.
    EXPECT_FALSE(run(opener, "open_path", {{"path", "\\\\serveur\\partage"}}, scopes));
    EXPECT_EQ(host.opened.size(), 2u);

    // Stays set until the fixture ends, so this case comes last. The host's own words must come
    // back unchanged as the error's description.
    host.open_error = "no handler";
    const auto failed = run(opener, "open_url", {{"url", "tel:1"}}, scopes);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error().description, "no handler");
}

TEST_F(OpenerCommands, TheNativeOperationNeedsNoScope) {
    EXPECT_TRUE(opener.open_url("https://example.com/"));
    ASSERT_EQ(host.opened.size(), 1u);
    // No program was named, so the host gets no value rather than an empty name.
    EXPECT_EQ(host.opened[0].second, std::nullopt);
}

TEST(OpenerScripts, InterceptionOnlyWhenAskedFor) {
    EXPECT_TRUE(shell::OpenerService({false}).page_scripts().empty());
    const auto scripts = shell::OpenerService({true}).page_scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], shell::LINK_INTERCEPT_SCRIPT);
    // The script calls the command by its service and name, so renaming either one has to be
    // followed in the script.
    EXPECT_NE(scripts[0].find("plugin:opener|open_url"), std::string::npos);
}

// The scripts are read by index: the core, which defines the window's global object, comes first,
// then the opener, then the process service. Adding or moving one changes what these indexes mean.
TEST(PageApiScripts, CoreThenOpenerThenProcess) {
    const auto scripts = *shell::page_api_scripts();
    EXPECT_NE(scripts[0].find("Object.defineProperty(window, '__OSTRELIA__'"), std::string::npos);
    EXPECT_NE(scripts[1].find("plugin:opener|reveal_item_in_dir"), std::string::npos);
    EXPECT_NE(scripts[2].find("plugin:process|restart"), std::string::npos);
}

}  // namespace
