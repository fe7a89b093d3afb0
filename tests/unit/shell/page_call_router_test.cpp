// The page-call layer end to end in portable code: message → access check → service → reply.
#include "shell/page_call_router.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_service_host.h"
#include "shell/assets.h"
#include "shell/opener_service.h"
#include "shell/process_service.h"

namespace {

using shell::CallOrigin;

constexpr const char* GAME_PAGE = "https://ostrelia.tolva.fr/launcher.php?client=native";

// The window argument is a glob pattern and is dereferenced unchecked, so it must be valid.
// Without one, the grant holds for `main` only.
shell::CommandGrant grant(shell::CallerContext caller, const char* window = "main") {
    shell::CommandGrant g{std::move(caller), {}, {}, std::nullopt};
    g.window_patterns.push_back(*weburl::Glob::create(window));
    return g;
}

shell::RemoteCaller game_host() {
    return *shell::make_remote_caller("https://ostrelia.tolva.fr/*");
}

// The client's own tables: exit for local pages and the game host in `main`, the opener's scope.
shell::AccessTables client_tables() {
    // The two grants are alternatives: a caller needs to match just one of them, and each is also
    // bound to the window `main`.
    shell::AccessTables tables;
    auto& exit = tables.grants["plugin:process|exit"];
    exit.push_back(grant(shell::LocalCaller{}));
    exit.push_back(grant(game_host()));
    // A scope grants nothing by itself. No grant for an opener command is made here, so even an
    // https address, which the scope allows, is refused until a test adds one.
    tables.service_scopes["opener"].allow = {
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    return tables;
}

// Counts the answers as well as keeping the last one, so a call answered twice or not at all fails
// the test. The value field holds the error text when ok is false.
struct Reply {
    int calls = 0;
    bool ok = false;
    nlohmann::json value;
};

// Builds a router over the client's tables with two real services and a fake host that records
// what they do. Services are initialized with the host before they are registered, and the tests
// then speak to the router through send alone.
class RouterTest : public ::testing::Test {
  protected:
    RouterTest() : router(tables) {
        EXPECT_TRUE(process.initialize(host));
        EXPECT_TRUE(opener.initialize(host));
        router.add_service(process);
        router.add_service(opener);
    }

    // The label given as window serves as both window and webview label. The callback writes into
    // a local variable, so a service must answer before handle_page_call returns.
    Reply send(const std::string& payload, CallOrigin origin = CallOrigin::Remote(GAME_PAGE),
               const char* window = "main") {
        Reply reply;
        router.handle_page_call({{window, window, std::move(origin)}, payload},
                                [&](std::string text) {
                                    ++reply.calls;
                                    const auto envelope = nlohmann::json::parse(text);
                                    reply.ok = envelope.at("ok").get<bool>();
                                    // Looking the member up with at() makes an envelope that lacks
                                    // it throw instead of passing as null.
                                    reply.value = envelope.at(reply.ok ? "value" : "error");
                                });
        EXPECT_EQ(reply.calls, 1) << payload;
        return reply;
    }

    // Members are built in the order declared and destroyed in reverse: the tables must exist
    // before the router that is constructed from them, and the router goes before the services
    // registered with it.
    shell::AccessTables tables = client_tables();
    FakeServiceHost host;
    shell::ProcessService process;
    shell::OpenerService opener{{true}};
    shell::PageCallRouter router;
};

// Expects the refusal of the access check, as opposed to a "not found" or argument error. For an
// empty command name the first search succeeds on any text, so only the second one tells.
void expect_refusal(const Reply& reply, const std::string& command) {
    EXPECT_FALSE(reply.ok);
    ASSERT_TRUE(reply.value.is_string());
    const auto text = reply.value.get<std::string>();
    EXPECT_NE(text.find(command), std::string::npos) << text;
    EXPECT_NE(text.find("access-control list"), std::string::npos) << text;
}

TEST_F(RouterTest, GamePageAndLocalPageMayExitWithTheirCode) {
    EXPECT_TRUE(send(R"({"cmd":"plugin:process|exit","args":{"code":3}})").ok);
    EXPECT_TRUE(send(R"({"cmd":"plugin:process|exit","args":{"code":0}})", CallOrigin::Local()).ok);
    // The order shows that both calls ran, and that a code of 0 is passed on like any other
    // instead of being taken for a missing one.
    EXPECT_EQ(host.exits, (std::vector<int>{3, 0}));
}

TEST_F(RouterTest, ExitCodesOutsideTheSignedRangeOrNotIntegersAreArgumentErrors) {
    // The accepted range is that of a signed 32-bit integer, with one value on each side just past
    // it. 18446744073709551616 is 2^64, which the JSON library can hold only as a floating-point
    // number. 3.0 and 3e0 are refused for the same type, although their value is whole.
    const struct {
        const char* args;
        std::optional<int> code;
    } cases[] = {
        {R"({"code":2147483647})", 2147483647},
        {R"({"code":-2147483648})", -2147483648},
        {R"({"code":2147483648})", std::nullopt},
        {R"({"code":-2147483649})", std::nullopt},
        {R"({"code":18446744073709551616})", std::nullopt},
        {R"({"code":1.5})", std::nullopt},
        {R"({"code":3.0})", std::nullopt},
        {R"({"code":3e0})", std::nullopt},
        {R"({"code":"3"})", std::nullopt},
        {R"({"code":true})", std::nullopt},
        {R"({"code":null})", std::nullopt},
        {R"({"code":[3]})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& c : cases) {
        // The host outlives each round, so codes of earlier rows would otherwise show up in the
        // comparison.
        host.exits.clear();
        const Reply reply =
            send(std::string(R"({"cmd":"plugin:process|exit","args":)") + c.args + "}");
        if (c.code) {
            EXPECT_TRUE(reply.ok) << c.args;
            EXPECT_EQ(host.exits, std::vector<int>{*c.code}) << c.args;
        } else {
            EXPECT_FALSE(reply.ok) << c.args;
            EXPECT_NE(reply.value.get<std::string>().find("`code`"), std::string::npos) << c.args;
            EXPECT_TRUE(host.exits.empty()) << c.args;
        }
    }
    // No arguments at all: the same argument error.
    EXPECT_FALSE(send(R"({"cmd":"plugin:process|exit"})").ok);
    // Still empty from the last row, which cleared the list and recorded nothing.
    EXPECT_TRUE(host.exits.empty());
}

TEST_F(RouterTest, EveryOtherCommandIsRefusedAndNothingRuns) {
    for (const char* command :
         {"plugin:process|restart", "plugin:opener|open_url", "plugin:opener|open_path",
          "plugin:opener|reveal_item_in_dir", "plugin:app|name", "plugin:window|set_title",
          "plugin:event|listen", "plugin:nothing|here", "plugin:process|exit|more", "exit", ""}) {
        // The arguments would suit several of these commands, so a refusal cannot be put down to a
        // missing argument.
        const std::string payload =
            std::string(R"({"cmd":")") + command +
            R"(","args":{"url":"https://example.com/","code":1,"paths":["/"]}})";
        expect_refusal(send(payload), command);
    }
    EXPECT_TRUE(host.nothing_happened());
}

// The payload names the granted page and window itself, and is refused all the same: only the
// caller passed beside it counts. The addresses differ from the granted host by subdomain, scheme
// or suffix, or have no host at all.
TEST_F(RouterTest, TheCallerIsWhatTheBackEndSaysNotWhatThePageWrites) {
    const std::string exit = R"({"cmd":"plugin:process|exit","args":{"code":1},"origin":")" +
                             std::string(GAME_PAGE) + R"(","window":"main"})";
    for (const char* url :
         {"https://evil.test/", "https://sub.ostrelia.tolva.fr/", "http://ostrelia.tolva.fr/",
          "about:blank", "https://ostrelia.tolva.fr.evil/", ""}) {
        expect_refusal(send(exit, CallOrigin::Remote(url)), "plugin:process|exit");
    }
    // A local page is held to its window too, since its grant also names `main`.
    expect_refusal(send(exit, CallOrigin::Local(), "other"), "plugin:process|exit");
    expect_refusal(send(exit, CallOrigin::Remote(GAME_PAGE), "other"), "plugin:process|exit");
    EXPECT_TRUE(host.exits.empty());
}

// The same name fails in two ways: a local page hears that the command does not exist, while the
// game page gets the access refusal.
TEST_F(RouterTest, UnprefixedCommandsOfLocalPagesDoNotExist) {
    const Reply local = send(R"({"cmd":"greet","args":{}})", CallOrigin::Local());
    EXPECT_FALSE(local.ok);
    EXPECT_EQ(local.value, "command greet not found");
    expect_refusal(send(R"({"cmd":"greet"})"), "greet");
}

TEST_F(RouterTest, MalformedMessagesGetAnErrorAndChangeNothing) {
    // Well-formed and granted; the padding alone is 1,048,576 bytes, so only its size can stop it.
    const std::string huge = R"({"cmd":"plugin:process|exit","args":{"code":1,"pad":")" +
                             std::string(1024 * 1024, 'x') + R"("}})";
    // At 400,000 characters this stays below the size of the padded message, so it is the depth
    // that is put to the test.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // The 65 arrays sit inside two objects, 67 levels in all. The code is valid, so a missing
    // depth check would show up as a recorded exit.
    const std::string deep_args = R"({"cmd":"plugin:process|exit","args":{"code":1,"x":)" +
                                  std::string(65, '[') + std::string(65, ']') + "}}";
    for (const std::string& payload :
         {std::string("not json"), std::string(""), std::string("\xff\xfe"), std::string("[1,2]"),
          std::string("\"plugin:process|exit\""), std::string("{}"), std::string(R"({"cmd":3})"),
          std::string(R"({"cmd":null})"), std::string(R"({"cmd":["plugin:process|exit"]})"),
          std::string(R"({"cmd":"plugin:process|exit","args":[3]})"),
          std::string(R"({"cmd":"plugin:process|exit","args":"3"})"),
          std::string(R"({"cmd":"plugin:process|exit","args":{"code":1})"),
          std::string(R"({"cmd":"plugin:process|exit","args":{"code":1}} {})"), huge, deep,
          deep_args}) {
        const Reply reply = send(payload);
        // Only the first 60 characters are printed, as some payloads are huge.
        EXPECT_FALSE(reply.ok) << payload.substr(0, 60);
        EXPECT_TRUE(reply.value.is_string());
    }
    EXPECT_TRUE(host.exits.empty());
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(send(R"({"cmd":"plugin:process|exit","args":{"code":2,"note":")" +
                     std::string(100, '[') + R"(\""}})")
                    .ok);
    // An escaped quote follows the 100 brackets, so the nesting count must not take it for the end
    // of the string. The single 2 also confirms that none of the malformed calls ran.
    EXPECT_EQ(host.exits, std::vector<int>{2});
}

// With open_url granted to local pages, the scope stored under the service's name is what decides
// on each address.
TEST(RouterScopes, TheOpenerScopeTravelsWithEachCall) {
    shell::AccessTables tables = client_tables();
    tables.grants["plugin:opener|open_url"].push_back(grant(shell::LocalCaller{}));
    FakeServiceHost host;
    shell::OpenerService opener;
    ASSERT_TRUE(opener.initialize(host));
    shell::PageCallRouter router(tables);
    router.add_service(opener);

    auto call = [&](const char* url) {
        // Stays false if no reply comes, so silence reads as a refusal. The address is pasted into
        // the JSON unescaped and must hold no quote or backslash.
        bool ok = false;
        router.handle_page_call(
            {{"main", "main", CallOrigin::Local()},
             std::string(R"({"cmd":"plugin:opener|open_url","args":{"url":")") + url + "\"}}"},
            [&](std::string text) { ok = nlohmann::json::parse(text).at("ok").get<bool>(); });
        return ok;
    };
    EXPECT_TRUE(call("https://example.com/a?b#c"));
    EXPECT_TRUE(call("mailto:joueur@example.com"));
    EXPECT_FALSE(call("file:///etc/passwd"));
    EXPECT_FALSE(call("javascript:alert(1)"));
    // Stops the test before the list is indexed. Two entries for four calls show that the refused
    // addresses never reached the host, and the next check that query and fragment arrive intact.
    ASSERT_EQ(host.opened.size(), 2u);
    EXPECT_EQ(host.opened[0].first, "https://example.com/a?b#c");
}

// Passing the access check is not enough: with no service to take the command, the answer is "not
// found" and not an access refusal.
TEST(RouterServices, AGrantedCommandOfAServiceThatIsNotRegisteredDoesNotExist) {
    shell::AccessTables tables;
    tables.grants["plugin:window|set_title"].push_back(grant(shell::LocalCaller{}));
    shell::PageCallRouter router(tables);
    std::string answer;
    router.handle_page_call(
        {{"main", "main", CallOrigin::Local()}, R"({"cmd":"plugin:window|set_title"})"},
        [&](std::string text) { answer = text; });
    EXPECT_EQ(answer, R"({"ok":false,"error":"command plugin:window|set_title not found"})");
}

// A valid name has the lower-case prefix, exactly one bar and something on both sides of it.
TEST(SplitPluginCommand, Forms) {
    const auto plugin = shell::split_plugin_command("plugin:process|exit");
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->service, "process");
    EXPECT_EQ(plugin->command, "exit");
    for (const char* bad : {"process|exit", "plugin:process", "plugin:|exit", "plugin:process|",
                            "plugin:a|b|c", "Plugin:process|exit"}) {
        EXPECT_FALSE(shell::split_plugin_command(bad)) << bad;
    }
}

// Who calls, from what the back end knows of the calling frame's document.
TEST(PageCaller, FromTheFramesDocument) {
    struct Case {
        const char* address;
        bool opaque;
        bool local;
        // The address the caller is matched by, handed on as given even when it does not parse. It
        // is empty for a local page, and for an opaque document so that no address pattern can
        // apply to it.
        const char* speaks_for;
    };
    const Case cases[] = {
        {"ostrelia://localhost/", false, true, ""},
        {"ostrelia://localhost/index.html?x#y", false, true, ""},
        {"OSTRELIA://localhost/", false, true, ""},  // schemes are case-insensitive
        {GAME_PAGE, false, false, GAME_PAGE},
        {"https://localhost/", false, false, "https://localhost/"},
        {"ostrelia-x://localhost/", false, false, "ostrelia-x://localhost/"},
        {"ostrelia://other/", false, false, "ostrelia://other/"},  // another origin of the scheme
        {"ostrelia://localhost:8/", false, false, "ostrelia://localhost:8/"},
        {"about:blank", false, false, "about:blank"},
        {"garbage", false, false, "garbage"},
        {"", false, false, ""},
        // A sandboxed document is of no origin, whatever its address says.
        {GAME_PAGE, true, false, ""},
        {"ostrelia://localhost/", true, false, ""},
    };
    for (const auto& c : cases) {
        // The two labels differ so that a mix-up between them would show.
        const shell::PageCaller caller =
            shell::page_caller("main", "view", {c.address, c.opaque}, shell::local_origin());
        EXPECT_EQ(caller.window_label, "main");
        EXPECT_EQ(caller.webview_label, "view");
        EXPECT_EQ(caller.origin.local, c.local) << c.address << " " << c.opaque;
        EXPECT_EQ(caller.origin.url, c.speaks_for) << c.address << " " << c.opaque;
    }
    // An opaque origin equals no other, so passing one as the local origin leaves no page local,
    // not even one at the local address.
    EXPECT_FALSE(shell::call_origin({"ostrelia://localhost/"}, weburl::Origin::opaque()).local)
        << "no local origin";
}

TEST(PageCallReplyText, Envelopes) {
    EXPECT_EQ(shell::page_call_reply_text(nlohmann::json{{"a", 1}}),
              R"({"ok":true,"value":{"a":1}})");
    // A command without a result still sends the value member, as null, so a page can rely on its
    // being there.
    EXPECT_EQ(shell::page_call_reply_text(nlohmann::json()), R"({"ok":true,"value":null})");
    EXPECT_EQ(shell::page_call_reply_text(shell::Failure{"no \"way\""}),
              R"({"ok":false,"error":"no \"way\""})");
    // Text that is not UTF-8 never stops the reply.
    EXPECT_EQ(shell::page_call_reply_text(shell::Failure{"bad \xff"}),
              "{\"ok\":false,\"error\":\"bad \xEF\xBF\xBD\"}");
}

}  // namespace
