#pragma once
// The UI side of the navigation gate: web processes ask it, before a main-frame request leaves,
// whether the navigation may go on (protocol in webext_protocol.h).

#include <glib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"
#include "unique_fd.h"
#include "webext_protocol.h"

namespace shell::gtk {

class NavigationGate {
  public:
    // `decide` runs on the main thread for each question.
    using Decide = std::function<bool(const protocol::GateQuestion& question)>;

    // Opens the listening socket.
    static Result<std::unique_ptr<NavigationGate>> open(Decide decide);
    ~NavigationGate();
    NavigationGate(const NavigationGate&) = delete;
    NavigationGate& operator=(const NavigationGate&) = delete;

    const std::string& socket_name() const { return name_; }
    const std::string& token() const { return token_; }

  private:
    struct Peer;
    explicit NavigationGate(Decide decide);
    static gboolean on_listener(int fd, GIOCondition condition, gpointer self);
    static gboolean on_peer(int fd, GIOCondition condition, gpointer peer);
    void accept_peers();
    bool serve(Peer& peer);  // false: drop the peer
    void drop(Peer* peer);

    Decide decide_;
    std::string name_;
    std::string token_;
    UniqueFd listener_;
    unsigned listener_source_ = 0;
    std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace shell::gtk
