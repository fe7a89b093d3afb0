// Failed pages: which answers count as failures, when to retry, when crashes end the run.
#include "shell/load_failure.h"

#include <algorithm>
#include <utility>

#include "shell/assets.h"

namespace shell {

namespace {

// Drops the times older than `window` before `now`, adds `now`, and says how many are left.
int count_within(std::deque<LoadRecovery::Clock::time_point>& times,
                 LoadRecovery::Clock::time_point now, std::chrono::seconds window) {
    while (!times.empty() && now - times.front() >= window) times.pop_front();
    // The new time counts too, so the result is at least 1. Calls must come in time order, as only
    // the front is checked for age.
    times.push_back(now);
    return static_cast<int>(times.size());
}

}  // namespace

std::string connection_failure_detail(ConnectionFailure failure) {
    switch (failure) {
        case ConnectionFailure::ServerUnreachable:
            return "server unreachable";
        case ConnectionFailure::TimedOut:
            return "connection timed out";
        case ConnectionFailure::InvalidResponse:
            return "invalid server response";
        case ConnectionFailure::Aborted:
            return "connection aborted";
        case ConnectionFailure::Reset:
            return "connection reset";
        case ConnectionFailure::Disconnected:
            return "network disconnected";
        case ConnectionFailure::Refused:
            return "connection refused";
        case ConnectionFailure::NameNotResolved:
            return "host name not resolved";
        case ConnectionFailure::RedirectFailed:
            return "redirect failed";
        case ConnectionFailure::ClientCertificateRefused:
            return "TLS client certificate refused";
        case ConnectionFailure::Other:
            break;
    }
    return "navigation failed";
}

bool is_empty_server_error(int status, std::optional<std::uint64_t> declared_length) {
    // A missing length does not count as empty: a 503 declaring 0 bytes is a failure here, a 503
    // declaring nothing is not.
    return status >= 500 && status <= 599 && declared_length && *declared_length == 0;
}

int retry_delay_seconds(int failures_in_a_row) {
    constexpr int LONGEST = 30;
    const int n = std::clamp(failures_in_a_row, 1, 5);
    // Gives 2, 4, 8 and 16 seconds, then 32 cut to 30. The clamp also keeps the shift small for
    // any count.
    return std::min(LONGEST, 1 << n);
}

// origin_ is computed from the member, as the parameter has been moved from by then; retry_url_
// must therefore stay declared before origin_.
LoadRecovery::LoadRecovery(std::string retry_url)
    : retry_url_(std::move(retry_url)), origin_(document_origin(retry_url_)) {}

LoadFailure LoadRecovery::load_failed(LoadFailureKind kind, std::string detail) {
    // The cap keeps the counter from overflowing; the delay stops growing at the fifth failure
    // anyway.
    failures_ = std::min(failures_ + 1, 1000);
    return {kind, std::move(detail), retry_url_, retry_delay_seconds(failures_)};
}

std::optional<LoadFailure> LoadRecovery::crashed(std::string detail, Clock::time_point now) {
    // nullopt means that the run should end. Below the limit the failure carries no retry time, so
    // network_changed will not reload it.
    if (count_within(crashes_, now, CRASH_WINDOW) >= CRASHES_THAT_END_THE_RUN) {
        return std::nullopt;
    }
    return LoadFailure{LoadFailureKind::Crashed, std::move(detail), retry_url_, std::nullopt};
}

std::optional<LoadFailure> LoadRecovery::page_replaced(Clock::time_point now) {
    // Here nullopt means that there is no failure to show yet, unlike in crashed.
    if (count_within(restores_, now, RESTORE_WINDOW) <= RESTORES_BEFORE_THE_BUTTON) {
        return std::nullopt;
    }
    return LoadFailure{LoadFailureKind::Replaced, "", retry_url_, std::nullopt};
}

// Has to run before the failure page commits, because committed tells that page from a real one by
// the flag set here.
void LoadRecovery::failure_page_loading(const LoadFailure& failure) {
    failure_loading_ = true;
    showing_failure_ = true;
    retry_pending_ = failure.retry_in_seconds.has_value();
}

Committed LoadRecovery::committed() {
    // The flag is used up by one commit. The next commit counts as a real page and clears the
    // failures, so retries start at 2 seconds again.
    if (std::exchange(failure_loading_, false)) return Committed::FailurePage;
    showing_failure_ = false;
    retry_pending_ = false;
    failures_ = 0;
    return std::exchange(page_seen_, true) ? Committed::Page : Committed::FirstPage;
}

std::optional<std::string> LoadRecovery::reload_address(std::string_view document) const {
    if (showing_failure_ || !document_origin(document).same_origin(origin_)) return retry_url_;
    return std::nullopt;
}

std::optional<std::string> LoadRecovery::network_changed(bool available) {
    const bool was_available = std::exchange(network_available_, available);
    const bool back = available && !was_available;
    // Only a change from unavailable to available triggers this; a repeated report of an available
    // network gives nullopt.
    if (back && showing_failure_ && retry_pending_) return retry_url_;
    return std::nullopt;
}

}  // namespace shell
