/*
 * Checks how the text a page posts becomes a call, a refusal or nothing at all, and how an answer
 * finds its way back. The reader takes the posted text and the window's key, and hands back the
 * number, the sending document and a few flags along with either the call text or a ready-made
 * refusal. A message over the size limit is judged by its first characters alone. Replies repeat
 * the number and document of the call, and the page script carries the same kind of key that the
 * reader compares.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/page_api.h"
#include "shell/page_message_limits.h"

namespace shell {
namespace {

// Compared as a whole string, so the order of the members and the exact wording both count.
constexpr char MALFORMED[] = R"({"ok":false,"error":"malformed page message"})";

TEST(BookkeptMessage, CallsRefusalsAndWhatGetsNoReply) {
    struct Case {
        std::string message;
        // At most one of text and refusal is set in a row; both empty means the message is dropped
        // without a reply.
        std::optional<std::string> text;
        std::optional<std::string> refusal;
        nlohmann::json id;
    };
    // The number is recovered even where the JSON is broken: the row cut off after `"text":"x"` is
    // still refused under 11, so the waiting call gets its answer.
    const Case cases[] = {
        {R"({"id":7,"text":"{\"cmd\":\"x\"}"})", R"({"cmd":"x"})", std::nullopt, 7},
        {R"({"text":"x","id":8})", "x", std::nullopt, 8},
        {R"({"id":9})", std::nullopt, MALFORMED, 9},
        {R"({"id":9,"text":{"cmd":"x"}})", std::nullopt, MALFORMED, 9},
        // A lone surrogate cannot be carried whole as text: refused, never cut short.
        {R"({"id":10,"text":"a\ud800b"})", std::nullopt, MALFORMED, 10},
        {R"({"id":11,"text":"x")", std::nullopt, MALFORMED, 11},
        {R"({"id":12,"text":"x"} x)", std::nullopt, MALFORMED, 12},
        // Without a number there is nothing to pair a reply with.
        {R"({"id":"12","text":"x"})", std::nullopt, std::nullopt, nullptr},
        {R"(["id",13])", std::nullopt, std::nullopt, nullptr},
        {R"({"text":"x"})", std::nullopt, std::nullopt, nullptr},
        {R"({"id":,"text":"x")", std::nullopt, std::nullopt, nullptr},
        {"", std::nullopt, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        const BookkeptMessage read = read_bookkept_message(c.message, "k");
        EXPECT_EQ(read.text, c.text) << c.message;
        EXPECT_EQ(read.refusal, c.refusal) << c.message;
        EXPECT_EQ(read.id, c.id) << c.message;
    }
}

TEST(BookkeptMessage, OversizedIsAnsweredByItsLeadingNumberOnly) {
    const BookkeptMessage answered = oversized_bookkept_message(R"({"id":42,"text":"aaaa)");
    EXPECT_EQ(answered.id, 42);
    EXPECT_FALSE(answered.text);
    // The error text is spliced in without escaping, so it must hold no quote or backslash.
    EXPECT_EQ(answered.refusal,
              R"({"ok":false,"error":")" + oversized_page_message_error() + R"("})");
    // The number counts only when it opens the message and a comma ends it: in `{"id":42` more
    // digits might follow, as in 421. A leading space or 17 digits also leave it unanswered.
    for (const char* start : {R"({"text":"a)", R"({"id":42)", R"({"id":x,)", R"( {"id":1,)",
                              R"({"id":12345678901234567,)"}) {
        EXPECT_FALSE(oversized_bookkept_message(start).refusal) << start;
    }
}

// Who sent it: its document, whether it carried the window's key, whether it announces itself.
TEST(BookkeptMessage, TheSendingDocumentAndItsKey) {
    struct Case {
        std::string message;
        std::string document;
        bool keyed;
        // True only for a JSON true sent along with a document name.
        bool hello;
    };
    const Case cases[] = {
        {R"({"id":1,"text":"x","doc":"d1","key":"k"})", "d1", true, false},
        {R"({"id":1,"text":"x","doc":"d1","key":"other"})", "d1", false, false},
        {R"({"id":1,"text":"x","doc":"d1","key":""})", "d1", false, false},
        {R"({"id":1,"text":"x","doc":"d1","key":["k"]})", "d1", false, false},
        {R"({"id":1,"text":"x","doc":7})", "", false, false},
        {R"({"id":1,"text":"x"})", "", false, false},
        {R"({"id":0,"hello":true,"doc":"d2","key":"k"})", "d2", true, true},
        {R"({"id":0,"hello":true,"doc":"d2"})", "d2", false, true},
        {R"({"id":0,"hello":true})", "", false, false},
        {R"({"id":0,"hello":"yes","doc":"d2"})", "d2", false, false},
    };
    for (const Case& c : cases) {
        const BookkeptMessage read = read_bookkept_message(c.message, "k");
        EXPECT_EQ(read.document, c.document) << c.message;
        EXPECT_EQ(read.keyed, c.keyed) << c.message;
        EXPECT_EQ(read.hello, c.hello) << c.message;
    }
    // An empty key never matches, not even an empty expected one.
    EXPECT_FALSE(read_bookkept_message(R"({"id":1,"text":"x","key":""})", "").keyed);
    // A notice carries no call text, yet it is not refused as malformed.
    const BookkeptMessage acted = read_bookkept_message(R"({"id":0,"acted":true,"doc":"d"})", "k");
    EXPECT_TRUE(acted.acted);
    EXPECT_FALSE(acted.text || acted.refusal);
    EXPECT_FALSE(read_bookkept_message(R"({"id":0,"acted":1,"doc":"d"})", "k").acted);
}

TEST(BookkeptMessage, ReplyCarriesTheCallsNumberAndDocument) {
    EXPECT_EQ(bookkept_reply(7, "d1", R"({"ok":true,"value":null})"),
              R"({"doc":"d1","id":7,"reply":"{\"ok\":true,\"value\":null}"})");
}

TEST(BookkeptMessage, TheScriptCarriesTheWindowsKey) {
    const std::string script = page_call_bookkeeping_script("0123abcd");
    EXPECT_NE(script.find("'0123abcd'"), std::string::npos);
    EXPECT_EQ(script.find("__OSTRELIA_CHANNEL_KEY__"), std::string::npos);
    // Two draws make one key, each written as 16 hex digits with leading zeros kept; the second
    // draw is one higher, hence the final 09.
    std::uint64_t next = 0x0102030405060708;
    auto key = page_channel_key([&next]() -> Result<std::uint64_t> { return next++; });
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, "01020304050607080102030405060709");
}

}  // namespace
}  // namespace shell
