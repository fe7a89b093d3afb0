/*
 * Checks the rules that separate the game's document from foreign frames, and the page messages
 * and navigation questions that pass between processes. Origins decide which frames are quieted,
 * which documents count as sandboxed and which address a page call speaks for. Messages and
 * questions have size limits, tested at the limit and one byte above it. Where an answer or a text
 * is in doubt, the expected result is the refusal.
 */
#include "shell/frame_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/navigation_question.h"
#include "weburl/origin.h"

namespace shell {
namespace {

// A null pointer stands for no document at all, while the text "null" parses to an opaque origin;
// the table uses both.
std::optional<weburl::Origin> origin_or_none(const char* serialized) {
    if (!serialized) return std::nullopt;
    return weburl::parse_origin(serialized);
}

TEST(FrameRules, FramesOfAnotherOriginThanTheMainDocumentAreQuieted) {
    struct Case {
        const char* main;  // none: no main document yet
        const char* frame;
        bool quieted;
    } const cases[] = {
        {"https://jeu.example", "https://jeu.example", false},
        {"https://jeu.example", "https://jeu.example:443", false},  // the default port
        {"ostrelia://localhost", "ostrelia://localhost", false},
        {"https://jeu.example", "https://cadre.example", true},
        {"https://jeu.example", "https://jeu.example:8443", true},
        {"https://jeu.example", "http://jeu.example", true},
        {"https://jeu.example", "null", true},
        {"null", "null", true},  // an opaque origin is same-origin with nothing
        {nullptr, "https://jeu.example", true},
    };
    for (const auto& c : cases) {
        // A frame is left alone only when its origin equals the main document's. Port 443 is the
        // https default and changes nothing, 8443 makes another origin, and without a main
        // document the frame is quieted.
        EXPECT_EQ(frame_is_quieted(origin_or_none(c.main), weburl::parse_origin(c.frame)),
                  c.quieted)
            << (c.main ? c.main : "(none)") << " " << c.frame;
    }
}

TEST(FrameRules, QuietedFramesAndFramesInsideThemHaveThePlayersActsHeard) {
    const auto game = weburl::parse_origin("https://jeu.example");
    const auto foreign = weburl::parse_origin("https://cadre.example");
    EXPECT_EQ(treat_sub_frame(game, game, false), (SubFrameTreatment{false, false}));
    // The last argument tells that the frame sits inside a quieted one. It is of the game's origin
    // and so not quieted itself, but the player's acts in it are still heard.
    EXPECT_EQ(treat_sub_frame(game, game, true), (SubFrameTreatment{false, true}));
    EXPECT_EQ(treat_sub_frame(game, foreign, false), (SubFrameTreatment{true, true}));
    // With no main document yet, even the game's own origin is treated as foreign.
    EXPECT_EQ(treat_sub_frame(std::nullopt, game, false), (SubFrameTreatment{true, true}));
}

TEST(FrameRules, OnlyAWebDocumentWithAnOpaqueOriginIsSandboxed) {
    const weburl::Origin opaque = weburl::Origin::opaque();
    // Both parts are needed: an http or https address, which would normally have an origin, and an
    // opaque origin in its place.
    EXPECT_TRUE(is_sandboxed_document("https://cadre.example/", opaque));
    EXPECT_TRUE(is_sandboxed_document("http://cadre.example/", opaque));
    EXPECT_FALSE(is_sandboxed_document("https://cadre.example/",
                                       weburl::parse_origin("https://cadre.example")));
    // Opaque by their scheme, not by a sandbox.
    EXPECT_FALSE(is_sandboxed_document("data:text/html,x", opaque));
    // These have no web address that should have given an origin, so an opaque one says nothing
    // about a sandbox.
    EXPECT_FALSE(is_sandboxed_document("about:blank", opaque));
    EXPECT_FALSE(is_sandboxed_document("", opaque));
}

TEST(FrameRules, APageCallSpeaksForTheAddressOfItsDocumentsOrigin) {
    struct Case {
        // The address the document was created with; it stays the fallback when the frame's
        // address now cannot be trusted to be this document's.
        const char* made_at;
        const char* origin;  // the document's security origin as the engine reports it
        const char* now;     // the frame's address when the call is made
        const char* speaks_for;
    } const cases[] = {
        {"https://jeu.example/a", "https://jeu.example", "https://jeu.example/a",
         "https://jeu.example/a"},
        // Moved within its origin (history, fragment): the address now.
        {"https://jeu.example/a", "https://jeu.example", "https://jeu.example/b#c",
         "https://jeu.example/b#c"},
        {"ostrelia://localhost/", "ostrelia://localhost", "ostrelia://localhost/x",
         "ostrelia://localhost/x"},
        // A navigation to another origin pending or stopped: the document's own address.
        {"https://jeu.example/a", "https://jeu.example", "https://autre.example/",
         "https://jeu.example/a"},
        {"https://jeu.example/a", "https://jeu.example", "ostrelia://localhost/",
         "https://jeu.example/a"},
        {"https://jeu.example/a", "https://jeu.example", "", "https://jeu.example/a"},
        // An opaque document is of no origin that `now` could share.
        {"data:text/html,a", "null", "data:text/html,b", "data:text/html,a"},
        {"about:blank", "https://jeu.example", "https://jeu.example/", "about:blank"},
        // A sandboxed document speaks for no address.
        {"https://cadre.example/", "null", "https://cadre.example/", ""},
    };
    for (const auto& c : cases) {
        // Built once per document, then asked with the frame's address at each call. Made at /a on
        // jeu.example, it follows a move to /b#c on the same origin, but keeps /a when the frame
        // already shows autre.example. The about:blank row keeps its own address even though the
        // new one matches its origin.
        const ChannelDocument document(c.made_at, weburl::parse_origin(c.origin));
        EXPECT_EQ(document.caller_address(c.now), c.speaks_for) << c.made_at << " → " << c.now;
    }
}

TEST(FrameRules, ThePageChannelRefusesWhatIsNotWholeTextOrTooLargeItself) {
    constexpr std::size_t max = MAX_PAGE_MESSAGE_BYTES;
    // The size comes as a double before any conversion, and -1 marks a value that is not text. No
    // value returned means that the message may go on to be converted.
    EXPECT_EQ(page_text_refused_unconverted(-1), NOT_TEXT_REPLY);
    EXPECT_EQ(page_text_refused_unconverted(static_cast<double>(max + 1)),
              oversized_page_message_reply());
    EXPECT_EQ(page_text_refused_unconverted(static_cast<double>(max)), std::nullopt);
    // Size is tested before wholeness: a message that is both too large and not whole gets the
    // size reply, so the flag matters only up to the limit.
    EXPECT_EQ(page_text_refused_converted(max + 1, true), oversized_page_message_reply());
    EXPECT_EQ(page_text_refused_converted(max + 1, false), oversized_page_message_reply());
    EXPECT_EQ(page_text_refused_converted(max, false), NOT_TEXT_REPLY);
    EXPECT_EQ(page_text_refused_converted(max, true), std::nullopt);
    // Spells out the reply, which ties the limit to 1048576 bytes, that is 1024 x 1024.
    EXPECT_EQ(oversized_page_message_reply(),
              R"({"ok":false,"error":"invalid page message: larger than 1048576 bytes"})");
}

TEST(NavigationQuestion, TooLargeIsStoppedUnaskedAndADroppedLinkIsMadeAnew) {
    // The address and the referrer are each held to this limit, not their sum: both at the maximum
    // are still asked. Size comes before the connection, so the last row, unconnected and too
    // large, is stopped without connecting first.
    constexpr std::size_t max = MAX_NAVIGATION_QUESTION_URL_BYTES;
    struct Case {
        bool connected;
        std::size_t url;
        std::size_t referrer;
        QuestionStep step;
    } const cases[] = {
        {true, 20, 0, QuestionStep::Ask},
        {false, 20, 0, QuestionStep::ConnectFirst},
        {true, max, max, QuestionStep::Ask},
        {true, max + 1, 0, QuestionStep::StopUnasked},
        {false, 20, max + 1, QuestionStep::StopUnasked},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plan_navigation_question(c.connected, c.url, c.referrer), c.step)
            << c.connected << " " << c.url << " " << c.referrer;
    }
}

TEST(NavigationQuestion, AnythingButAWholeAnswerStopsAndDropsTheLink) {
    struct Case {
        // A std::string and not a C string, so that the answer "1" followed by a zero byte keeps
        // its length of 2 and is tested as such.
        std::string got;
        bool go;
        bool keep_link;
    } const cases[] = {
        {"1\n", true, true},   {"0\n", false, true},
        {"", false, false},   // not sent, closed, or no answer in time
        {"1", false, false},  // half an answer: its rest would be read as the next one's
        {"x\n", false, false}, {std::string("1\0", 2), false, false},
    };
    for (const auto& c : cases) {
        // A whole answer is one digit and a newline. "0" with its newline is a valid refusal, so
        // the link stays usable; after anything else the next read could begin in the middle of an
        // answer, so the navigation stops and the link is dropped.
        const AnswerReading reading = read_navigation_answer(c.got);
        EXPECT_EQ(reading.go, c.go) << c.got;
        EXPECT_EQ(reading.keep_link, c.keep_link) << c.got;
    }
}

}  // namespace
}  // namespace shell
