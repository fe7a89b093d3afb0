/*
 * Pins down the answers to what frames ask of the shell: permissions, credentials, file choosers,
 * script dialogs, dropped addresses and context menu items. A requester is first sorted into an
 * Asker by comparing its origin with the main document's, and the answers to permissions,
 * credentials and dialogs then depend on that Asker. The tables fix each answer, so a loosened
 * rule shows up as a failing row.
 */
#include "shell/frame_requests.h"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

// "" for an origin the engine does not name; a serialized origin otherwise.
std::optional<weburl::Origin> origin(std::string_view serialized) {
    // No origin and the text "null" are different things: the first leads to Unknown when it is
    // the requester's, the second parses to an opaque origin and leads to OtherOrigin.
    if (serialized.empty()) return std::nullopt;
    return weburl::parse_origin(serialized);
}

constexpr const char* GAME = "https://game.example";

TEST(AskerOf, TableOfCases) {
    struct Case {
        const char* requester;
        const char* main;
        Asker asker;
    };
    // Only an equal origin makes the main document: another scheme or a subdomain is enough to be
    // foreign. Without a main document nobody can equal it, so even the game's address is
    // OtherOrigin.
    const Case cases[] = {
        {GAME, GAME, Asker::MainDocument},
        {"https://cadre.example", GAME, Asker::OtherOrigin},
        {"https://sub.game.example", GAME, Asker::OtherOrigin},
        {"http://game.example", GAME, Asker::OtherOrigin},
        {"null", GAME, Asker::OtherOrigin},
        {"null", "null", Asker::OtherOrigin},  // two opaque origins are never the same
        {GAME, "", Asker::OtherOrigin},        // no main document yet
        {"", GAME, Asker::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(asker_of(origin(c.requester), origin(c.main)), c.asker)
            << c.requester << " / " << c.main;
    }
}

// The game uses no permission today: every kind is refused to everyone. A kind the game comes to
// use is granted to the main document only (the last rows' form, with Grant).
TEST(AnswerPermission, NothingIsGrantedWhileTheGameUsesNothing) {
    // Walks the kinds by number up to Other, so Other has to stay the last one: a kind added after
    // it would not be tested.
    for (int k = 0; k <= static_cast<int>(PermissionKind::Other); ++k) {
        const auto kind = static_cast<PermissionKind>(k);
        EXPECT_FALSE(game_uses(kind)) << k;
        for (Asker asker : {Asker::MainDocument, Asker::OtherOrigin, Asker::Unknown}) {
            EXPECT_EQ(answer_permission(kind, asker), PermissionAnswer::Deny)
                << k << " " << static_cast<int>(asker);
        }
    }
}

TEST(AnswerAuthentication, NeverAnsweredWithCredentials) {
    // Even the main document gets no credentials; the request goes on without them.
    for (Asker asker : {Asker::MainDocument, Asker::OtherOrigin, Asker::Unknown}) {
        EXPECT_EQ(answer_authentication(asker), AuthenticationAnswer::GoOnWithout);
    }
}

TEST(AnswerDialogs, TableOfCases) {
    struct Case {
        Asker asker;
        bool foreign_frame_acted;
        DialogAnswer chooser;
        DialogAnswer script_dialog;
    };
    using D = DialogAnswer;
    // The second column changes the result only for Unknown: a chooser is shown until a foreign
    // frame has been acted in, then refused, since the request might come from that frame. Script
    // dialogs do not look at it and are refused for Unknown either way.
    const Case cases[] = {
        {Asker::MainDocument, false, D::ShowOwn, D::ShowOwn},
        {Asker::MainDocument, true, D::ShowOwn, D::ShowOwn},
        {Asker::OtherOrigin, false, D::Refuse, D::Refuse},
        {Asker::OtherOrigin, true, D::Refuse, D::Refuse},
        // Unknown: only a document the player acted in can ask for a chooser.
        {Asker::Unknown, false, D::ShowOwn, D::Refuse},
        {Asker::Unknown, true, D::Refuse, D::Refuse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answer_file_chooser(c.asker, c.foreign_frame_acted), c.chooser)
            << static_cast<int>(c.asker) << " " << c.foreign_frame_acted;
        EXPECT_EQ(answer_script_dialog(c.asker), c.script_dialog) << static_cast<int>(c.asker);
    }
}

TEST(AnswerDroppedAddress, TableOfCases) {
    struct Case {
        const char* address;
        DropAnswer answer;
    };
    // Only javascript: is refused, as it would run code instead of opening an address, whatever
    // its letter case or leading spaces. Text that is no address at all and an empty drop are left
    // to the engine.
    const Case cases[] = {
        {"https://game.example/a", DropAnswer::LetEngineNavigate},
        {"https://autre.example/", DropAnswer::LetEngineNavigate},
        {"mailto:a@example.com", DropAnswer::LetEngineNavigate},
        {"data:text/html,x", DropAnswer::LetEngineNavigate},  // the engine asks the policy
        {"file:///etc/hostname", DropAnswer::LetEngineNavigate},
        {"javascript:exit(73)", DropAnswer::Refuse},
        {"JavaScript:void 0", DropAnswer::Refuse},
        {"  javascript:alert(1)", DropAnswer::Refuse},  // parsing strips the spaces
        {"une phrase, pas une adresse", DropAnswer::LetEngineNavigate},
        {"", DropAnswer::LetEngineNavigate},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answer_dropped_address(c.address), c.answer) << c.address;
    }
}

TEST(KeptInContextMenu, TableOfCases) {
    struct Case {
        bool developer;
        bool editable;
        const char* item;
        bool kept;
    };
    // Without developer mode an item needs both an editable target and an editing command: "copy"
    // is kept in a text field and dropped elsewhere, "print" is dropped in both. Developer mode
    // keeps the inspector and source items even where nothing can be edited.
    const Case cases[] = {
        {false, true, "copy", true},       {false, true, "paste", true},
        {false, true, "cut", true},        {false, true, "selectAll", true},
        {false, true, "print", false},     {false, true, "inspectElement", false},
        {false, true, "saveAs", false},    {false, false, "copy", false},
        {false, false, "print", false},    {true, false, "inspectElement", true},
        {true, false, "viewSource", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kept_in_context_menu(c.developer, c.editable, c.item), c.kept)
            << c.developer << " " << c.editable << " " << c.item;
    }
}

TEST(ViewFeatures, ReleaseBuildsKeepNoneOfTheEnginesOwnFeatures) {
    const ViewFeatures release = view_features(false);
    // Joined with "or", so a single feature left on fails the release check; the developer check
    // below joins with "and", so a single one left off fails it.
    EXPECT_FALSE(release.inspector || release.context_menu || release.browser_keys ||
                 release.status_bar || release.autofill ||
                 release.engine_arguments_from_environment);
    const ViewFeatures developer = view_features(true);
    EXPECT_TRUE(developer.inspector && developer.context_menu && developer.browser_keys &&
                developer.status_bar && developer.autofill &&
                developer.engine_arguments_from_environment);
}

}  // namespace
}  // namespace shell
