#pragma once
// What a window shows when its page cannot be shown: the failure as the platform describes it,
// the retry schedule, and when a web engine that keeps crashing ends the run. The client words
// the page; a back end only tells what happened and carries out what these answer.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "weburl/origin.h"

namespace shell {

enum class LoadFailureKind {
    Unreachable,  // no name, refused, timed out, dropped or closed without an answer
    Insecure,     // the server's certificate is not trusted (never a way to go on anyway)
    ServerError,  // a server error without a body: nothing to show
    Crashed,      // the page's web process ended
    Replaced,     // the page kept taking the window where it may not stay: retried on request only
};

// What the engine said went wrong, where the client knows it well enough to say it itself.
enum class LoadFailureCause {
    Other,
    NameNotResolved,
    ConnectionRefused,
    TimedOut,
    CertificateUntrusted,
    ServerError,  // with its status
};

// A connection that failed as an engine names it (beyond the certificate's problems, worded by
// untrusted_certificate_detail), for the failure page's neutral detail.
enum class ConnectionFailure {
    ServerUnreachable,
    TimedOut,
    InvalidResponse,
    Aborted,
    Reset,
    Disconnected,
    Refused,
    NameNotResolved,
    RedirectFailed,
    ClientCertificateRefused,
    Other,
};
std::string connection_failure_detail(ConnectionFailure failure);

// One failed page, as the failure page is made from it.
struct LoadFailure {
    LoadFailureKind kind = LoadFailureKind::Unreachable;
    std::string detail;     // the engine's technical reason, neutral; at most a small line
    std::string retry_url;  // what retrying loads: the window's own address
    // The page retries by itself after that long; none: only on the player's request.
    std::optional<int> retry_in_seconds;
    LoadFailureCause cause = LoadFailureCause::Other;
    int status = 0;  // the server's, for ServerError
};

// The page's markup for a failure. Self-contained: it is shown for the failed address, so it
// may load nothing of the local origin; its only script is one its own policy names by hash.
using FailurePage = std::function<std::string(const LoadFailure&)>;

// The engine's answer to a main-frame request that shows nothing: a server error whose body is
// declared empty. A body the server sent, even for an error, is shown as it is.
bool is_empty_server_error(int status, std::optional<std::uint64_t> declared_length);

// What a main-frame document that the view committed turns out to be.
enum class Committed {
    FailurePage,  // the failure page that was on its way
    FirstPage,    // the window's first page of its own: the background colour gives way to white
    Page,         // a later page of its own
};

// The automatic retries of one window: a growing delay while its page keeps failing, from the
// first failure on until a page of its own is shown again. Crashes of the web engine are
// counted apart: one that repeats at once ends the run. So are the times the window puts its
// page back after the engine replaced it: a page that keeps asking for that gets the failure
// page, retried on request only, so that the server is not loaded again and again. It also
// keeps which page the view shows, for what follows from that in every back end.
class LoadRecovery {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int CRASHES_THAT_END_THE_RUN = 3;
    static constexpr std::chrono::seconds CRASH_WINDOW{60};
    static constexpr int RESTORES_BEFORE_THE_BUTTON = 3;
    static constexpr std::chrono::seconds RESTORE_WINDOW{60};

    explicit LoadRecovery(std::string retry_url);

    // The failure to show for a failed load (delays 2, 4, 8, 16, then 30 s each time).
    LoadFailure load_failed(LoadFailureKind kind, std::string detail);
    // The failure to show after the web process ended, or none when this crash is the third
    // within a minute: the run then ends. Retried on the player's request only, since the page
    // that crashed may crash again.
    std::optional<LoadFailure> crashed(std::string detail, Clock::time_point now);
    // The engine replaced the window's page and the back end is about to put it back: none to
    // go on, or the failure page to show instead once three restores came within a minute.
    std::optional<LoadFailure> page_replaced(Clock::time_point now);
    // The back end is putting the failure page for `failure` in the view.
    void failure_page_loading(const LoadFailure& failure);
    // The view committed a main-frame document: the failure page on its way, or a page of the
    // window's own (then the next failure starts the delays anew).
    Committed committed();
    // The failure page is shown or on its way: it speaks for no address.
    bool showing_failure() const { return showing_failure_; }
    // What a reload of `document` (the view's address) loads: the window's own address while
    // the failure page is shown or when the document is not of the window's origin (about:blank,
    // a page elsewhere), else none (the engine loads the page again).
    std::optional<std::string> reload_address(std::string_view document) const;
    // The system reports whether the network is available: what to load at once, when it is
    // back and the failure page waits for its next automatic retry.
    std::optional<std::string> network_changed(bool available);

  private:
    std::string retry_url_;
    int failures_ = 0;
    weburl::Origin origin_;  // of retry_url_
    std::deque<Clock::time_point> crashes_;
    std::deque<Clock::time_point> restores_;
    bool failure_loading_ = false;
    bool retry_pending_ = false;  // the failure page shown retries by itself
    bool network_available_ = true;
    bool showing_failure_ = false;
    bool page_seen_ = false;
};

// The delay before the automatic retry that follows the n-th failure in a row (n from 1).
int retry_delay_seconds(int failures_in_a_row);

}  // namespace shell
