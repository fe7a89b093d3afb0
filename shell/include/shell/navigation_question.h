#pragma once
// What a back end's web-process side does with its question to the UI process, before a
// main-frame request leaves, whether the navigation may go on: how long it waits, how large a
// question may be, what it answers the engine meanwhile and after a failure, and when it connects
// anew. The transport (socket, framing, token) is the back end's. Header-only: the web-process
// module links no core.

#include <chrono>
#include <cstddef>
#include <string_view>

namespace shell {

// A question waits at most this long for its answer, then the request is stopped; a question
// whose addresses (target or referrer) are larger is stopped without being asked.
inline constexpr std::chrono::milliseconds NAVIGATION_QUESTION_TIMEOUT{10000};
inline constexpr std::size_t MAX_NAVIGATION_QUESTION_URL_BYTES = 4 * 1024 * 1024;

// The neutral words of the UI process's side when it cannot open the link at start.
inline constexpr char NAVIGATION_LINK_NO_RANDOM[] = "no random source for the navigation gate";
inline constexpr char NAVIGATION_LINK_SOCKET[] = "navigation gate socket: ";  // then the system's

// The UI process's two answers, as they come over the link.
inline constexpr std::string_view NAVIGATION_ANSWER_GO = "1\n";
inline constexpr std::string_view NAVIGATION_ANSWER_STOP = "0\n";
inline constexpr std::size_t NAVIGATION_ANSWER_BYTES = NAVIGATION_ANSWER_GO.size();

// Before a question: stop the request unasked, connect first (one attempt: the link was never
// made or was dropped after a failure, so that one stall of the UI process does not stop every
// later navigation), or ask on the link as it is.
enum class QuestionStep { StopUnasked, ConnectFirst, Ask };

inline QuestionStep plan_navigation_question(bool connected, std::size_t url_bytes,
                                             std::size_t referrer_bytes) {
    if (url_bytes > MAX_NAVIGATION_QUESTION_URL_BYTES ||
        referrer_bytes > MAX_NAVIGATION_QUESTION_URL_BYTES) {
        return QuestionStep::StopUnasked;
    }
    return connected ? QuestionStep::Ask : QuestionStep::ConnectFirst;
}

// What came back for a question before the link closed or the time ran out (nothing when the
// question could not be sent or the connection could not be made). Every failure stops the
// request; any answer but the two drops the link, so that the rest of a late or garbled answer
// is never read as the next question's.
struct AnswerReading {
    bool go = false;
    bool keep_link = false;
};

inline AnswerReading read_navigation_answer(std::string_view got) {
    if (got == NAVIGATION_ANSWER_GO) return {.go = true, .keep_link = true};
    if (got == NAVIGATION_ANSWER_STOP) return {.go = false, .keep_link = true};
    return {};
}

}  // namespace shell
