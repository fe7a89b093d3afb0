#pragma once
// A window's way back from a page that cannot be shown: the engine's failures translated for
// the portable LoadRecovery, and the failure page it answers shown in the same view, for the
// failed address (never a navigation elsewhere).

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/context.h"
#include "shell/load_failure.h"
#include "shell/navigation.h"

namespace shell::gtk {

class PageRecovery {
  public:
    struct Hooks {
        // The view is about to show our page for `uri`: let its response through.
        std::function<void(const std::string& uri)> approve;
        // The engine keeps failing: the run ends with this failure.
        std::function<void(Failure failure)> run_ends;
    };

    PageRecovery(WebKitWebView* view, const WindowLook& look, std::string retry_url, Hooks hooks);
    ~PageRecovery();
    PageRecovery(const PageRecovery&) = delete;
    PageRecovery& operator=(const PageRecovery&) = delete;

    // The failure page is shown: it speaks for no address.
    bool showing_failure() const { return recovery_.showing_failure(); }
    // A main-frame document's response; false when it would show nothing and the failure page
    // stands in for it.
    bool accept_response(WebKitURIResponse* response);
    // F5: the page again, or the game's address when the failure page is shown.
    void reload();

  private:
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                   gpointer self);
    static gboolean on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                  GTlsCertificateFlags, gpointer self);
    static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);

    void show(const LoadFailure& failure, const std::string& uri);
    // The engine replaced the page before any hook could refuse what replaced it.
    void restore(ReplacedPage replaced);

    WebKitWebView* view_;
    const WindowLook& look_;
    LoadRecovery recovery_;
    std::string retry_url_;
    Hooks hooks_;
    std::optional<LoadFailure> refused_response_;  // shown when its load reports the refusal
};

}  // namespace shell::gtk
