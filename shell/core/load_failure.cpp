// Failed pages: which answers count as failures, when to retry, when crashes end the run.
#include "shell/load_failure.h"

#include <algorithm>
#include <utility>

namespace shell {

bool is_empty_server_error(int status, std::optional<std::uint64_t> declared_length) {
    return status >= 500 && status <= 599 && declared_length && *declared_length == 0;
}

int retry_delay_seconds(int failures_in_a_row) {
    constexpr int LONGEST = 30;
    const int n = std::clamp(failures_in_a_row, 1, 5);
    return std::min(LONGEST, 1 << n);
}

LoadFailure LoadRecovery::load_failed(LoadFailureKind kind, std::string detail) {
    failures_ = std::min(failures_ + 1, 1000);
    return {kind, std::move(detail), retry_url_, retry_delay_seconds(failures_)};
}

std::optional<LoadFailure> LoadRecovery::crashed(std::string detail, Clock::time_point now) {
    while (!crashes_.empty() && now - crashes_.front() >= CRASH_WINDOW) crashes_.pop_front();
    crashes_.push_back(now);
    if (static_cast<int>(crashes_.size()) >= CRASHES_THAT_END_THE_RUN) return std::nullopt;
    return LoadFailure{LoadFailureKind::Crashed, std::move(detail), retry_url_, std::nullopt};
}

void LoadRecovery::failure_page_loading() {
    failure_loading_ = true;
    showing_failure_ = true;
}

Committed LoadRecovery::committed() {
    if (std::exchange(failure_loading_, false)) return Committed::FailurePage;
    showing_failure_ = false;
    failures_ = 0;
    return std::exchange(page_seen_, true) ? Committed::Page : Committed::FirstPage;
}

std::optional<std::string> LoadRecovery::reload_address() const {
    if (showing_failure_) return retry_url_;
    return std::nullopt;
}

}  // namespace shell
