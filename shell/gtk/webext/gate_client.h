/*
 * Puts one question at a time over a Unix stream socket and blocks the caller until the answer is
 * complete, the link fails or the time runs out. The constructor already tries to connect. Each
 * ask() then lets plan_navigation_question choose between refusing, connecting first and asking,
 * and has read_navigation_answer judge whatever bytes came back. fd_ carries the state between
 * calls: connect() leaves it either open with the token sent, or empty.
 */
#pragma once
// The web process's side of the navigation gate (protocol in ../webext_protocol.h): one
// connection to the UI process for the whole web process, used as shell/navigation_question.h
// decides (what a failure answers, when to connect anew).

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "../unique_fd.h"
#include "../webext_protocol.h"
#include "shell/navigation_question.h"

namespace shell::gtk {

class GateClient {
  public:
    GateClient(std::string name, std::string token,
               std::chrono::milliseconds timeout = NAVIGATION_QUESTION_TIMEOUT)
        : name_(std::move(name)), token_(std::move(token)), timeout_(timeout) {
        connect();
    }
    GateClient(const GateClient&) = delete;
    GateClient& operator=(const GateClient&) = delete;

    // Whether the UI process lets a main-frame request for `url` of page `page_id` go on.
    bool ask(std::uint64_t page_id, const std::string& url) {
        return ask(protocol::GateQuestion{page_id, url, {}, false});
    }
    bool ask(const protocol::GateQuestion& question) {
        switch (plan_navigation_question(static_cast<bool>(fd_), question.url.size(),
                                         question.referrer.size())) {
            case QuestionStep::StopUnasked:
                return false;
            case QuestionStep::ConnectFirst:
                connect();
                if (!fd_) return false;
                break;
            case QuestionStep::Ask:
                break;
        }
        const AnswerReading reading = read_navigation_answer(put(question));
        // Closing the socket also discards an answer still on its way, which the next question
        // would otherwise read as its own.
        if (!reading.keep_link) fd_.reset();
        return reading.go;
    }

  private:
    void connect() {
        fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd_) return;
        const protocol::GateAddress address = protocol::gate_address(name_);
        // The token line must precede any question on a new link; if it cannot be sent, the link
        // counts as not made.
        if (::connect(fd_.get(), address.get(), address.length) != 0 || !write_all(token_ + "\n")) {
            fd_.reset();
        }
    }
    // What came back for `question` within the time (nothing when it could not be sent).
    std::string put(const protocol::GateQuestion& question) {
        // Page 7 with no foreign act, a 20-byte URL and no referrer gives "7 0 20 0", a newline,
        // then the URL. The byte lengths mark where each string ends, so neither needs a
        // separator.
        if (!write_all(std::to_string(question.page_id) + " " +
                       (question.foreign_frame_acted ? "1 " : "0 ") +
                       std::to_string(question.url.size()) + " " +
                       std::to_string(question.referrer.size()) + "\n" + question.url +
                       question.referrer)) {
            return {};
        }
        std::string answer(NAVIGATION_ANSWER_BYTES, '\0');
        std::size_t got = 0;
        const auto deadline = std::chrono::steady_clock::now() + timeout_;
        // The deadline is fixed before the loop, so an answer arriving in pieces gets no extra
        // time. Rounding up turns 0.4 ms left into a 1 ms wait; a negative timeout would make poll
        // wait without limit, hence the check before it.
        while (got < answer.size()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd_.get(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            ssize_t n = ::recv(fd_.get(), answer.data() + got, answer.size() - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        answer.resize(got);
        return answer;
    }
    bool write_all(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE, which by
            // default ends the process.
            ssize_t n = ::send(fd_.get(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    std::string name_;
    std::string token_;
    std::chrono::milliseconds timeout_;
    UniqueFd fd_;
};

}  // namespace shell::gtk
