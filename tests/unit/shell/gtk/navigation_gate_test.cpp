// Both ends of the navigation gate over a real abstract socket: the UI side serves on GLib's
// default main context, which the test turns while a client thread asks.
#include "navigation_gate.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "webext/gate_client.h"

namespace {

using shell::gtk::GateClient;
using shell::gtk::NavigationGate;

constexpr char ALLOWED[] = "https://ok.example/";

// An abstract socket address for `name`.
sockaddr_un address_of(const std::string& name, socklen_t& size) {
    // The braces zero the whole structure, so sun_path begins with the NUL byte that marks a Linux
    // abstract name.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The size covers the family, the leading NUL and the bytes of the name, with no terminator.
    // An abstract name is as long as the size says, so passing sizeof(sockaddr_un) would add the
    // trailing zeros to the name and reach a different socket.
    size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// A plain connection, for what our own client never sends.
class RawPeer {
  public:
    explicit RawPeer(const std::string& name) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t size = 0;
        sockaddr_un address = address_of(name, size);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0) {
            ::close(fd_);
            // Back to -1 so that connected() tells of the failure and the destructor does not
            // close the descriptor a second time.
            fd_ = -1;
        }
    }
    ~RawPeer() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool connected() const { return fd_ >= 0; }
    // Sending to a gate that has hung up fails with an error instead of raising SIGPIPE, which
    // would end the test program. The result is dropped, since the tests judge by what receive()
    // gets.
    void send(const std::string& data) {
        (void)!::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    }
    // What arrives within `ms`; "<closed>" appended when the other side closed.
    std::string receive(int ms) {
        std::string got;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            // The wait starts afresh after each chunk, so reading ends after `ms` of silence, not
            // `ms` after the call.
            if (::poll(&p, 1, ms) <= 0) return got;
            char chunk[64];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            // An end of stream and a read error are both reported as closed.
            if (n <= 0) return got + "<closed>";
            got.append(chunk, static_cast<std::size_t>(n));
        }
    }

  private:
    int fd_ = -1;
};

// The gate's callback runs where the main context is turned, which is the test's own thread inside
// run(). It fills asked_ and questions_ there, and the tests look at them once run() has returned.
class NavigationGateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto gate = NavigationGate::open([this](const shell::gtk::protocol::GateQuestion& q) {
            asked_.emplace_back(q.page_id, q.url);
            questions_.push_back(q);
            // The whole address has to match, so one that merely begins with ALLOWED is refused.
            return q.url == ALLOWED;
        });
        ASSERT_TRUE(gate) << gate.error().description;
        gate_ = std::move(*gate);
    }

    // Runs `client` on a thread while the UI side serves here.
    void run(const std::function<void()>& client) {
        std::atomic<bool> done{false};
        std::thread thread([&] {
            client();
            done = true;
        });
        while (!done) {
            // FALSE keeps the iteration from blocking. A blocking one could go to sleep after the
            // client's last event and not see that `done` was set.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            g_usleep(1000);
        }
        thread.join();
        // What the client left pending, such as the close of its connection, is handled before the
        // test goes on.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    std::unique_ptr<NavigationGate> gate_;
    std::vector<std::pair<std::uint64_t, std::string>> asked_;
    std::vector<shell::gtk::protocol::GateQuestion> questions_;
};

TEST_F(NavigationGateTest, AnswersEachQuestionWithTheDecision) {
    // An address of 19 + 1048576 bytes that starts with the allowed one: it has to arrive whole
    // and still be refused.
    const std::string long_url = std::string(ALLOWED) + std::string(1024 * 1024, 'a');
    std::vector<bool> answers;
    run([&] {
        GateClient client(gate_->socket_name(), gate_->token());
        // A braced list is evaluated from left to right, so the questions reach asked_ in the
        // order of the answers.
        answers = {client.ask(7, ALLOWED), client.ask(7, "https://autre.example/"),
                   client.ask(9, long_url), client.ask(7, "https://ok.example/\n1\n"),
                   client.ask(8, ALLOWED)};
    });
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false, false, true}));
    ASSERT_EQ(asked_.size(), 5u);
    EXPECT_EQ(asked_[0], (std::pair<std::uint64_t, std::string>{7, ALLOWED}));
    EXPECT_EQ(asked_[2].second, long_url);
    EXPECT_EQ(asked_[3].second, "https://ok.example/\n1\n");  // the length frames the address
    EXPECT_EQ(asked_[4].first, 8u);
}

// The referrer holds line ends and a digit line shaped like the protocol's own text, and must come
// through as data.
TEST_F(NavigationGateTest, TheReferrerAndTheForeignFramesActArriveWithTheAddress) {
    run([&] {
        GateClient client(gate_->socket_name(), gate_->token());
        client.ask({7, ALLOWED, "https://cadre.example/\n0\n", true});
        client.ask({8, "mailto:a@example.com", "", false});
    });
    ASSERT_EQ(questions_.size(), 2u);
    EXPECT_EQ(questions_[0].url, ALLOWED);
    EXPECT_EQ(questions_[0].referrer, "https://cadre.example/\n0\n");
    EXPECT_TRUE(questions_[0].foreign_frame_acted);
    EXPECT_EQ(questions_[1].referrer, "");
    EXPECT_FALSE(questions_[1].foreign_frame_acted);
}

TEST_F(NavigationGateTest, AWrongTokenIsNeverAsked) {
    const std::string token = gate_->token();
    // In order: no token, its first character missing, one character too many, the right length
    // with other content, and a line that ends one character early.
    const std::string wrong[] = {"", token.substr(1), token + "0", std::string(token.size(), '0'),
                                 token.substr(0, token.size() - 1) + "\n"};
    for (const auto& candidate : wrong) {
        // Starts as true, so the expectation below fails unless the client really answers no.
        bool answer = true;
        run([&] {
            answer = GateClient(gate_->socket_name(), candidate, std::chrono::milliseconds(2000))
                         .ask(7, ALLOWED);
        });
        EXPECT_FALSE(answer) << candidate;
    }
    // ALLOWED would have been granted, and the callback did not even run: the refusals come from
    // the token, not from the decision.
    EXPECT_TRUE(asked_.empty());
}

TEST_F(NavigationGateTest, BeforeTheTokenNothingLongerThanItIsKept) {
    std::string got;
    run([&] {
        RawPeer peer(gate_->socket_name());
        // Inside the lambda a failed ASSERT leaves only the lambda. The thread still sets `done`,
        // and the empty `got` then fails the check below.
        ASSERT_TRUE(peer.connected());
        // One byte past the token's length with no line end: the gate has to hang up here instead
        // of reading on for the end of the line.
        peer.send(std::string(gate_->token().size() + 1, 'x'));  // no end of line
        got = peer.receive(2000);
    });
    EXPECT_EQ(got, "<closed>");
}

TEST_F(NavigationGateTest, AQuestionInPiecesIsAnsweredOnceWhole) {
    std::string early, late;
    run([&] {
        RawPeer peer(gate_->socket_name());
        peer.send(gate_->token() + "\n7 0 19 0\nhttps://ok");
        early = peer.receive(300);
        peer.send(".example/");
        late = peer.receive(300);
    });
    EXPECT_EQ(early, "");
    // No "<closed>" follows the answer: the connection stays open after a question.
    EXPECT_EQ(late, "1\n");
}

TEST_F(NavigationGateTest, AGarbledQuestionDropsThePeerUndecided) {
    const std::string too_long = std::to_string(shell::MAX_NAVIGATION_QUESTION_URL_BYTES + 1);
    // Among the faults are a page that is no number, a field too few or too many, a second field
    // of 2, negative numbers, a doubled space, a length beyond 64 bits, and lengths one over the
    // limit. In the first case the three bytes of "abc" match the announced length, so the header
    // alone is wrong.
    const std::string garbled[] = {
        "x 0 3 0\nabc",
        "7 0 3\nabc",
        "7 0 3 0 4\nabc",
        "7 2 3 0\nabc",
        "-1 0 3 0\nabc",
        "7 0 -3 0\nabc",
        "7 0 3 -1\nabc",
        "7  0 3 0\nabc",
        "7 0 99999999999999999999 0\nabc",
        "7 0 " + too_long + " 0\nabc",
        "7 0 3 " + too_long + "\nabc",
        std::string(100, '7') + " 0 3 0\nabc",
    };
    for (const auto& question : garbled) {
        std::string got;
        run([&] {
            RawPeer peer(gate_->socket_name());
            peer.send(gate_->token() + "\n" + question);
            got = peer.receive(2000);
        });
        // Exactly "<closed>" means that no answer line was sent before the gate hung up.
        EXPECT_EQ(got, "<closed>") << question;
    }
    EXPECT_TRUE(asked_.empty());
}

// A stand-in for the UI process that misbehaves in the ways the client must survive.
class FakeUi {
  public:
    // The process id keeps test programs running at the same time from claiming the same abstract
    // name.
    FakeUi() : name_("ostrelia-test-gate-" + std::to_string(::getpid())) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t size = 0;
        sockaddr_un address = address_of(name_, size);
        // Once listen() has succeeded, connections queue up, so a client may connect before the
        // thread of serve() reaches accept().
        bound_ =
            ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd_, 4) == 0;
    }
    ~FakeUi() { ::close(fd_); }
    FakeUi(const FakeUi&) = delete;
    FakeUi& operator=(const FakeUi&) = delete;

    bool bound() const { return bound_; }
    const std::string& name() const { return name_; }
    // Serves one connection: reads the token line and one question, then does `act` with it.
    std::thread serve(std::function<void(int fd)> act) {
        // The thread uses this object's socket, so the caller must join it before the FakeUi is
        // destroyed.
        return std::thread([this, act = std::move(act)] {
            int peer = ::accept(fd_, nullptr, nullptr);
            if (peer < 0) return;
            std::string seen;
            char chunk[256];
            // The first line end closes the token, the second the question's line of numbers. The
            // address after it is not waited for.
            while (std::count(seen.begin(), seen.end(), '\n') < 2) {
                ssize_t n = ::recv(peer, chunk, sizeof chunk, 0);
                if (n <= 0) break;
                seen.append(chunk, static_cast<std::size_t>(n));
            }
            act(peer);
            ::close(peer);
        });
    }

  private:
    std::string name_;
    int fd_ = -1;
    bool bound_ = false;
};

// Adds no line end of its own, which lets a test send half an answer.
void answer(int fd, const char* text) {
    (void)!::send(fd, text, std::strlen(text), MSG_NOSIGNAL);
}

TEST(GateClientTest, EveryFailureStopsTheNavigation) {
    FakeUi ui;
    ASSERT_TRUE(ui.bound());
    // The limit of 300 ms is half the 600 ms that the slow cases sleep, so the client gives up
    // while the server still holds the connection.
    GateClient client(ui.name(), "jeton", std::chrono::milliseconds(300));
    const std::vector<std::pair<const char*, std::function<void(int)>>> failures = {
        {"no answer in time", [](int) { g_usleep(600 * 1000); }},
        {"closed", [](int) {}},
        {"garbled", [](int fd) { answer(fd, "x\n"); }},
        {"half an answer",
         [](int fd) {
             // The digit for yes without its line end must not count as a yes.
             answer(fd, "1");
             g_usleep(600 * 1000);
         }},
    };
    for (const auto& [name, act] : failures) {
        std::thread server = ui.serve(act);
        EXPECT_FALSE(client.ask(1, "https://ok.example/")) << name;
        // Each server accepts one connection, so it is joined before the next one starts on the
        // same socket.
        server.join();
    }
    // Each failure dropped the connection: the next question connects anew and is answered.
    std::thread server = ui.serve([](int fd) { answer(fd, "1\n"); });
    EXPECT_TRUE(client.ask(1, "https://ok.example/"));
    server.join();
}

TEST(GateClientTest, WithoutTheUiProcessNothingGoesOn) {
    GateClient client("ostrelia-test-gate-nobody-" + std::to_string(::getpid()), "jeton",
                      std::chrono::milliseconds(300));
    // No socket listens under this name, so the connection fails and the answer is no.
    EXPECT_FALSE(client.ask(1, "https://ok.example/"));
    EXPECT_FALSE(client.ask(1, std::string(shell::MAX_NAVIGATION_QUESTION_URL_BYTES + 1, 'a')));
}

}  // namespace
