#pragma once
// The web process's side of the navigation gate (protocol in ../webext_protocol.h): one
// connection to the UI process for the whole web process. Every failure answers "stop": no
// answer in time, a closed socket, a garbled answer. After a failure the next question connects
// anew, so that one stall of the UI process does not stop every later navigation.

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "../unique_fd.h"
#include "../webext_protocol.h"

namespace shell::gtk {

class GateClient {
  public:
    GateClient(std::string name, std::string token, int timeout_ms = protocol::GATE_TIMEOUT_MS)
        : name_(std::move(name)), token_(std::move(token)), timeout_ms_(timeout_ms) {
        connect();
    }
    GateClient(const GateClient&) = delete;
    GateClient& operator=(const GateClient&) = delete;

    // Whether the UI process lets a main-frame request for `url` of page `page_id` go on.
    bool ask(std::uint64_t page_id, const std::string& url) {
        return ask(protocol::GateQuestion{page_id, url, {}, false});
    }
    bool ask(const protocol::GateQuestion& question) {
        if (question.url.size() > protocol::MAX_GATE_URL_BYTES ||
            question.referrer.size() > protocol::MAX_GATE_URL_BYTES) {
            return false;
        }
        if (!fd_) connect();
        if (!fd_) return false;
        if (!write_all(std::to_string(question.page_id) + " " +
                       (question.foreign_frame_acted ? "1 " : "0 ") +
                       std::to_string(question.url.size()) + " " +
                       std::to_string(question.referrer.size()) + "\n" + question.url +
                       question.referrer)) {
            fd_.reset();
            return false;
        }
        char answer[2];
        std::size_t got = 0;
        while (got < sizeof answer) {
            pollfd p{fd_.get(), POLLIN, 0};
            if (::poll(&p, 1, timeout_ms_) <= 0) break;
            ssize_t n = ::recv(fd_.get(), answer + got, sizeof answer - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        const bool known =
            got == sizeof answer && answer[1] == '\n' && (answer[0] == '0' || answer[0] == '1');
        if (!known) {
            fd_.reset();  // the rest of a late or garbled answer would be read as the next one's
            return false;
        }
        return answer[0] == '1';
    }

  private:
    void connect() {
        fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd_) return;
        const protocol::GateAddress address = protocol::gate_address(name_);
        if (::connect(fd_.get(), address.get(), address.length) != 0 || !write_all(token_ + "\n")) {
            fd_.reset();
        }
    }
    bool write_all(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = ::send(fd_.get(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    std::string name_;
    std::string token_;
    int timeout_ms_;
    UniqueFd fd_;
};

}  // namespace shell::gtk
