#pragma once
// The runtime's reports of a window's main-frame loads, in the window session's terms. The
// runtime's events come in any order between navigations, so each is taken for the main frame's
// navigation it belongs to (its id), and those of a navigation left behind are dropped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/load_failure.h"
#include "shell/result.h"
#include "shell/window_session.h"
#include "webview2_sdk.h"

namespace shell::win {

// The failure a navigation that ended unsuccessfully shows, or none when the page stays as the
// engine left it (cancelled by the client or by a newer navigation, a server's own error page,
// a login prompt).
std::optional<LoadFailureKind> failure_kind_of(COREWEBVIEW2_WEB_ERROR_STATUS status);
// The failure page's detail for a status: the certificate's problems or the connection's.
std::string web_error_detail(COREWEBVIEW2_WEB_ERROR_STATUS status);
ConnectionFailure connection_failure_of(COREWEBVIEW2_WEB_ERROR_STATUS status);
// The causes the client words itself, where the status is one of them.
LoadFailureCause web_error_cause(COREWEBVIEW2_WEB_ERROR_STATUS status);
// Which process ended, and why, as the session takes it.
WebProcessEnded process_ended(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                              COREWEBVIEW2_PROCESS_FAILED_REASON reason);
// A Content-Length header's value; none when absent or not a plain number.
std::optional<std::uint64_t> declared_length(std::optional<std::string_view> header);

class MainNavigations {
  public:
    // A main-frame navigation starts: true when it is the failure page the window put in the
    // view (the document of text that carries the identity it was given), which it shows
    // without asking the session.
    bool own_navigation(std::string_view target, std::uint64_t id);
    // A main-frame navigation the session let through.
    void navigation_started(std::uint64_t id, std::string target);
    // The window is putting the failure page in the view, with `identity` in its markup: what
    // the navigation in the view then does no longer counts.
    void failure_page_requested(std::string identity);
    // Whether the main frame's document of navigation `id` is the one that counts.
    bool counts(std::uint64_t id) const { return id == current_; }
    // The target of navigation `id` when its failure is the page's (not the failure page's own).
    std::optional<std::string> failed_target(std::uint64_t id) const;
    // Whether a response for `uri` is the main frame's document of the navigation that counts.
    bool is_current_document(std::string_view uri) const {
        return current_ != 0 && !current_target_.empty() && uri == current_target_;
    }

  private:
    std::uint64_t current_ = 0;  // the main frame's navigation that counts; 0: none
    std::string current_target_;
    std::uint64_t failure_navigation_ = 0;
    std::string failure_identity_;  // of the failure page asked for, until it starts
};

}  // namespace shell::win
