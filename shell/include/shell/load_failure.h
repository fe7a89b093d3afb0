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

namespace shell {

enum class LoadFailureKind {
    Unreachable,  // no name, refused, timed out, dropped or closed without an answer
    Insecure,     // the server's certificate is not trusted (never a way to go on anyway)
    ServerError,  // a server error without a body: nothing to show
    Crashed,      // the page's web process ended
};

// One failed page, as the failure page is made from it.
struct LoadFailure {
    LoadFailureKind kind = LoadFailureKind::Unreachable;
    std::string detail;     // the engine's technical reason, neutral; at most a small line
    std::string retry_url;  // what retrying loads: the window's own address
    // The page retries by itself after that long; none: only on the player's request.
    std::optional<int> retry_in_seconds;
};

// The page's markup for a failure. Self-contained: it is shown for the failed address, so it
// may load nothing of the local origin, and it runs no script of its own.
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
// counted apart: one that repeats at once ends the run. It also keeps which page the view
// shows, for what follows from that in every back end.
class LoadRecovery {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int CRASHES_THAT_END_THE_RUN = 3;
    static constexpr std::chrono::seconds CRASH_WINDOW{60};

    explicit LoadRecovery(std::string retry_url) : retry_url_(std::move(retry_url)) {}

    // The failure to show for a failed load (delays 2, 4, 8, 16, then 30 s each time).
    LoadFailure load_failed(LoadFailureKind kind, std::string detail);
    // The failure to show after the web process ended, or none when this crash is the third
    // within a minute: the run then ends. Retried on the player's request only, since the page
    // that crashed may crash again.
    std::optional<LoadFailure> crashed(std::string detail, Clock::time_point now);
    // The back end is putting the failure page in the view.
    void failure_page_loading();
    // The view committed a main-frame document: the failure page on its way, or a page of the
    // window's own (then the next failure starts the delays anew).
    Committed committed();
    // The failure page is shown or on its way: it speaks for no address.
    bool showing_failure() const { return showing_failure_; }
    // What a reload loads: the window's own address while the failure page is shown, else none
    // (the engine loads the page again).
    std::optional<std::string> reload_address() const;

  private:
    std::string retry_url_;
    int failures_ = 0;
    std::deque<Clock::time_point> crashes_;
    bool failure_loading_ = false;
    bool showing_failure_ = false;
    bool page_seen_ = false;
};

// The delay before the automatic retry that follows the n-th failure in a row (n from 1).
int retry_delay_seconds(int failures_in_a_row);

}  // namespace shell
