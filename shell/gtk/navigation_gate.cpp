/*
 * Listens on a Unix stream socket and answers, for each question a peer sends, whether a
 * navigation may go on. open() creates the socket name and token, then hands the listener to the
 * GLib main loop; accept_peers() gives each accepted connection a Peer with its own event source.
 * on_peer() gathers bytes into the peer's buffer, and serve() takes the token line and then whole
 * questions out of it, passing them to `decide_`. The callbacks run on the main loop and share
 * `peers_` without a lock, so the gate must stay on that thread.
 */
#include "navigation_gate.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "webext_protocol.h"

namespace shell::gtk {

// One connection. The event source holds this object's raw address, so peers live behind
// unique_ptr: growing the vector moves the pointers, not the Peer. `buffer` holds bytes not yet
// consumed by serve().
struct NavigationGate::Peer {
    NavigationGate* gate = nullptr;
    UniqueFd fd;
    unsigned source = 0;
    bool authenticated = false;
    std::string buffer;
};

namespace {

// Longest header line taken, newline not counted; it is also the allowance for the header in the
// buffer limits below.
constexpr std::size_t MAX_HEADER_BYTES = 64;

std::optional<std::string> random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    std::size_t got = 0;
    while (got < bytes) {
        // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from `got` until the string is full.
        ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    // The unsigned type matters: a negative char shifted right would index before `digits`. Byte
    // 0xAF gives 10 and 15, so "af"; the result is twice as long as `bytes`.
    for (unsigned char c : raw) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// In time independent of where the texts differ, so that answers to wrong tokens tell nothing.
bool same_secret(std::string_view given, std::string_view expected) {
    if (given.size() != expected.size()) return false;
    unsigned char difference = 0;
    // Each differing bit is ORed in and stays set, so the loop runs over the full length whatever
    // it finds.
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

// "<page id> <acted> <url length> <referrer length>": false when it is not exactly that.
bool read_header(std::string_view header, protocol::GateQuestion& question, std::size_t& url_length,
                 std::size_t& referrer_length) {
    // Takes the next field off the front of `header`. The number must fill the whole field: an
    // empty field, "12x" or a value too large for its type fails.
    const auto field = [&header](auto& value) {
        const auto end = header.find(' ');
        const std::string_view text = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return !text.empty() && error == std::errc{} && last == text.data() + text.size();
    };
    unsigned acted = 2;
    // "7 1 20 0" reads as page 7, acted, a URL of 20 bytes and no referrer. The search for a space
    // before the last field refuses a fifth field or a trailing space. `question` may be partly
    // filled when this fails.
    const bool read = field(question.page_id) && field(acted) && field(url_length) &&
                      header.find(' ') == std::string_view::npos && field(referrer_length);
    question.foreign_frame_acted = acted == 1;
    return read && acted <= 1 && url_length <= MAX_NAVIGATION_QUESTION_URL_BYTES &&
           referrer_length <= MAX_NAVIGATION_QUESTION_URL_BYTES;
}

// MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE, which would by default
// end the client.
void write_reply(int fd, bool go_on) {
    const std::string_view text = go_on ? NAVIGATION_ANSWER_GO : NAVIGATION_ANSWER_STOP;
    (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

}  // namespace

NavigationGate::NavigationGate(Decide decide) : decide_(std::move(decide)) {}

// The gate is on the heap before its address goes to GLib, so that address stays valid when the
// unique_ptr is returned. An early failure destroys a gate whose `listener_source_` is still 0,
// which the destructor skips.
Result<std::unique_ptr<NavigationGate>> NavigationGate::open(Decide decide) {
    std::unique_ptr<NavigationGate> gate(new NavigationGate(std::move(decide)));
    auto suffix = random_hex(8);
    // 32 random bytes make a token of 64 hex digits; serve() uses that length as its limit for the
    // first line.
    auto token = random_hex(32);
    if (!suffix || !token) return Failure{NAVIGATION_LINK_NO_RANDOM};
    gate->name_ = "ostrelia-navigation-" + std::to_string(::getpid()) + "-" + *suffix;
    gate->token_ = *token;

    gate->listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!gate->listener_)
        return Failure{NAVIGATION_LINK_SOCKET + std::string(std::strerror(errno))};
    const protocol::GateAddress address = protocol::gate_address(gate->name_);
    if (::bind(gate->listener_.get(), address.get(), address.length) != 0 ||
        ::listen(gate->listener_.get(), 16) != 0) {
        return Failure{NAVIGATION_LINK_SOCKET + std::string(std::strerror(errno))};
    }
    gate->listener_source_ =
        g_unix_fd_add(gate->listener_.get(), G_IO_IN, &NavigationGate::on_listener, gate.get());
    return gate;
}

NavigationGate::~NavigationGate() {
    // The sources hold raw pointers to the peers and the gate, so they go before the members are
    // destroyed. A peer still in `peers_` has a live source, since on_peer() drops it when its
    // source ends.
    for (auto& peer : peers_) g_source_remove(peer->source);
    if (listener_source_) g_source_remove(listener_source_);
}

gboolean NavigationGate::on_listener(int, GIOCondition, gpointer self) {
    static_cast<NavigationGate*>(self)->accept_peers();
    return G_SOURCE_CONTINUE;
}

void NavigationGate::accept_peers() {
    for (;;) {
        // Takes all waiting connections until accept4 fails, normally because none is left. The
        // listener must be non-blocking for this to end. Linux does not pass the listener's flags
        // on to accepted sockets, so they are given again.
        UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) return;
        // Only processes of our own user may ask at all; the token then proves the sender is
        // one of our web processes.
        ucred credentials{};
        socklen_t size = sizeof credentials;
        // A failed lookup is treated like a foreign user: the connection is not kept, and the loop
        // goes on to the next.
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
            credentials.uid != ::getuid()) {
            continue;
        }
        auto peer = std::make_unique<Peer>();
        peer->gate = this;
        peer->fd = std::move(fd);
        peer->source =
            g_unix_fd_add(peer->fd.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                          &NavigationGate::on_peer, peer.get());
        peers_.push_back(std::move(peer));
    }
}

// Reads until the socket is drained, then lets serve() work on what has gathered. End of stream,
// an error, too much data or a refusal by serve() ends the peer. `condition` is not needed, as
// recv itself reports a hang-up or error.
gboolean NavigationGate::on_peer(int, GIOCondition condition, gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    NavigationGate* gate = peer->gate;
    char chunk[16384];
    for (;;) {
        ssize_t n = ::recv(peer->fd.get(), chunk, sizeof chunk, 0);
        if (n > 0) {
            peer->buffer.append(chunk, static_cast<std::size_t>(n));
            // Room for one largest question: a header and two URLs of full length. It also bounds
            // what a peer can pile up before it has sent its token.
            if (peer->buffer.size() > 2 * MAX_NAVIGATION_QUESTION_URL_BYTES + MAX_HEADER_BYTES)
                break;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (gate->serve(*peer)) return G_SOURCE_CONTINUE;
            break;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // closed or failed
    }
    (void)condition;
    // This destroys the Peer, so `peer` must not be used afterwards. The source is removed by the
    // return value, not by drop().
    gate->drop(peer);
    return G_SOURCE_REMOVE;
}

// Handles as many complete messages as the buffer holds. True means that more bytes are needed,
// false that the peer broke the protocol.
bool NavigationGate::serve(Peer& peer) {
    for (;;) {
        auto newline = peer.buffer.find('\n');
        if (newline == std::string::npos) {
            // Nothing but the token may come before the token's line.
            return peer.buffer.size() <=
                   (peer.authenticated ? MAX_HEADER_BYTES + 2 * MAX_NAVIGATION_QUESTION_URL_BYTES
                                       : token_.size());
        }
        if (!peer.authenticated) {
            if (!same_secret(std::string_view(peer.buffer.data(), newline), token_)) return false;
            peer.authenticated = true;
            peer.buffer.erase(0, newline + 1);
            continue;
        }
        if (newline > MAX_HEADER_BYTES) return false;
        protocol::GateQuestion question;
        std::size_t url_length = 0;
        std::size_t referrer_length = 0;
        if (!read_header(std::string_view(peer.buffer.data(), newline), question, url_length,
                         referrer_length)) {
            return false;
        }
        // With "7 1 20 0" the newline is at 8, so the whole message is 8 + 1 + 20 + 0 = 29 bytes.
        // Until they are there the header stays in the buffer and is read again next time.
        // Lengths, not separators, delimit the URLs.
        const std::size_t whole = newline + 1 + url_length + referrer_length;
        if (peer.buffer.size() < whole) return true;  // the rest comes later
        question.url = peer.buffer.substr(newline + 1, url_length);
        question.referrer = peer.buffer.substr(newline + 1 + url_length, referrer_length);
        peer.buffer.erase(0, whole);
        // An empty `decide_` answers stop. The decision is made synchronously, so replies leave in
        // the order of the questions.
        write_reply(peer.fd.get(), decide_ && decide_(question));
    }
}

void NavigationGate::drop(Peer* peer) {
    auto same = [peer](const std::unique_ptr<Peer>& p) { return p.get() == peer; };
    peers_.erase(std::remove_if(peers_.begin(), peers_.end(), same), peers_.end());
}

}  // namespace shell::gtk
