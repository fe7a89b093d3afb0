// The native side of the page-call bookkeeping script: reading what it posts, answering it.
#include <cstdint>

#include "page_message.h"
#include "shell/page_api.h"
#include "shell/page_call.h"
#include "shell/page_message_limits.h"

namespace shell {

namespace {

// The number the script puts first, read without parsing the rest.
std::optional<std::uint64_t> leading_id(std::string_view message) {
    constexpr std::string_view prefix = R"({"id":)";
    // Sixteen digits stay below 10^16, so the sum below can't overflow 64 bits.
    constexpr std::size_t MAX_DIGITS = 16;
    if (!message.starts_with(prefix)) return std::nullopt;
    std::uint64_t id = 0;
    std::size_t i = prefix.size();
    const std::size_t start = i;
    while (i < message.size() && i < start + MAX_DIGITS && message[i] >= '0' && message[i] <= '9') {
        id = id * 10 + static_cast<std::uint64_t>(message[i] - '0');
        ++i;
    }
    // The comma proves the number ended here. `{"id":42,` gives 42, while `{"id":4.5,` or a
    // 17-digit number gives nothing rather than a cut-off id.
    if (i == start || i >= message.size() || message[i] != ',') return std::nullopt;
    return id;
}

// Builds a refusal for a message that can't be used as JSON. Without a readable leading id the
// result stays empty, because no reply could name the call it answers.
BookkeptMessage refused(std::string_view message, const std::string& why) {
    auto id = leading_id(message);
    if (!id) return {};
    BookkeptMessage answered;
    answered.id = *id;
    answered.refusal = page_call_reply_text(Failure{why});
    return answered;
}

}  // namespace

BookkeptMessage read_bookkept_message(std::string_view message, std::string_view channel_key) {
    const auto parsed = parse_json(message);
    // Text JSON cannot carry whole (a lone surrogate, escaped as such) is refused, never cut.
    if (parsed.is_discarded()) return refused(message, MALFORMED_PAGE_MESSAGE);
    if (!parsed.is_object()) return {};
    const auto id = parsed.find("id");
    // An object without a numeric id is dropped with no refusal, as there is nothing to address
    // one to.
    if (id == parsed.end() || !id->is_number()) return {};
    BookkeptMessage read;
    read.id = *id;
    const auto document = parsed.find("doc");
    if (document != parsed.end() && document->is_string()) read.document = *document;
    const auto key = parsed.find("key");
    // An empty channel key never counts as a match, even if the page posts an empty `key`.
    read.keyed = !channel_key.empty() && key != parsed.end() && key->is_string() &&
                 key->get_ref<const std::string&>() == channel_key;
    const auto hello = parsed.find("hello");
    if (hello != parsed.end() && *hello == true) {
        // A hello counts only when it names its document.
        read.hello = !read.document.empty();
        return read;
    }
    const auto acted = parsed.find("acted");
    if (acted != parsed.end() && *acted == true) {
        read.acted = true;
        return read;
    }
    const auto text = parsed.find("text");
    if (text == parsed.end() || !text->is_string()) {
        read.refusal = page_call_reply_text(Failure{MALFORMED_PAGE_MESSAGE});
        return read;
    }
    read.text = text->get<std::string>();
    return read;
}

// Needs only the beginning of the message, since just the leading id is read from it.
BookkeptMessage oversized_bookkept_message(std::string_view start) {
    return refused(start, oversized_page_message_error());
}

// The reply text goes in as a JSON string, not as nested JSON, so the receiver has to parse it
// separately. dump() throws on invalid UTF-8, so both texts must be valid.
std::string bookkept_reply(const nlohmann::json& id, std::string_view document,
                           const std::string& reply_text) {
    nlohmann::json reply;
    reply["id"] = id;
    reply["doc"] = document;
    reply["reply"] = reply_text;
    return reply.dump();
}

}  // namespace shell
