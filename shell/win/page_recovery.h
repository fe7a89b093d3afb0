#pragma once
// A window's way back from a page that cannot be shown: the runtime's reports translated for the
// portable LoadRecovery, and the failure page it answers put in the view in place of the page.
// The runtime's events come in any order between navigations, so each is taken for the main
// frame's navigation it belongs to (its id), and those of a navigation left behind are dropped.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/context.h"
#include "shell/load_failure.h"
#include "webview2_sdk.h"

namespace shell::win {

// The failure a navigation that ended unsuccessfully shows, or none when the page stays as the
// engine left it (cancelled by the client or by a newer navigation, a server's own error page,
// a login prompt).
std::optional<LoadFailureKind> failure_kind_of(COREWEBVIEW2_WEB_ERROR_STATUS status);
std::string web_error_detail(COREWEBVIEW2_WEB_ERROR_STATUS status);
// The page's render process that ended, as the platform names it when the run ends.
Failure render_process_failure(COREWEBVIEW2_PROCESS_FAILED_REASON reason);
// A Content-Length header's value; none when absent or not a plain number.
std::optional<std::uint64_t> declared_length(std::optional<std::string_view> header);

class PageRecovery {
  public:
    struct Hooks {
        // Puts the failure page's markup in the view (a navigation of its own).
        std::function<void(const std::string& markup)> show;
        // The engine keeps failing: the run ends with this failure.
        std::function<void(Failure failure)> run_ends;
    };

    PageRecovery(const WindowLook& look, std::string retry_url, Hooks hooks);

    // A main-frame navigation starts: true when it is the failure page this asked for, which
    // the view shows without asking the navigation policy.
    bool own_navigation(std::string_view target, std::uint64_t id);
    // A main-frame navigation the policy let through.
    void navigation_started(std::uint64_t id, std::string target);
    // The main frame committed a document; none for an engine's error page or a navigation
    // left behind.
    std::optional<Committed> committed(std::uint64_t id, bool engine_error_page);
    void navigation_completed(std::uint64_t id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status);
    // A response arrived for `uri`: the main frame's document when it is the current target.
    void response_received(std::string_view uri, int status, std::optional<std::uint64_t> length);
    void render_process_exited(COREWEBVIEW2_PROCESS_FAILED_REASON reason);

    bool showing_failure() const { return recovery_.showing_failure(); }
    std::optional<std::string> reload_address() const { return recovery_.reload_address(); }

  private:
    void show(const LoadFailure& failure);

    const WindowLook& look_;
    LoadRecovery recovery_;
    Hooks hooks_;
    std::uint64_t current_ = 0;  // the main frame's navigation that counts; 0: none
    std::string current_target_;
    std::uint64_t failure_navigation_ = 0;
    bool failure_page_requested_ = false;
};

}  // namespace shell::win
