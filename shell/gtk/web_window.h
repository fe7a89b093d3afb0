#pragma once
// One native window: a GtkWindow holding a WebKitWebView. Its engine's events go to the window's
// session as facts; what the session answers is carried out here.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame_requests.h"
#include "shell/backend.h"
#include "shell/context.h"
#include "shell/geometry.h"
#include "shell/page_call.h"
#include "shell/window.h"
#include "shell/window_session.h"
#include "webext_protocol.h"

namespace shell::gtk {

class WebWindow {
  public:
    WebWindow(const WindowSpec& window_spec, const std::vector<std::string>& all_frame_scripts,
              WebKitWebContext* web_context, WebKitSettings* settings,
              const std::optional<WindowIcon>& icon, const WindowLook& look,
              PageCallSink& page_calls, WindowEvents events);
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    const std::string& label() const { return spec_.label; }
    std::uint64_t page_id() const;
    // A main-frame navigation, asked by the web process before its request leaves.
    bool decide_main_frame_navigation(const protocol::GateQuestion& question);
    // A download this window's page asked for.
    bool allows_download(WebKitDownload* download);

  private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*,
                                     WebKitPolicyDecisionType, gpointer);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static gboolean on_user_message(WebKitWebView*, WebKitUserMessage*, gpointer);
    static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer);
    static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer);
    static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                   gpointer);
    static gboolean on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                  GTlsCertificateFlags, gpointer);
    static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    static gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer);
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
    static void on_script_dialog_response(GtkDialog*, gint, gpointer);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer);
    static void on_view_close(WebKitWebView*, gpointer);
    static gboolean on_close_wait_over(gpointer);
    static void on_destroy(GtkWidget*, gpointer);
    static gboolean on_property_notify(GtkWidget*, GdkEventProperty*, gpointer);
    static gboolean on_map(GtkWidget*, GdkEvent*, gpointer);
    static gboolean on_unmap(GtkWidget*, GdkEvent*, gpointer);
    static gboolean on_visibility(GtkWidget*, GdkEventVisibility*, gpointer);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer);

    // What carrying out a session's commands came to.
    struct Outcome {
        bool go_on = false;          // the engine goes on with what it asked about
        bool page_replaced = false;  // the failure page stands in for the page
    };
    Outcome carry_out(const Commands& commands);
    Outcome tell(const Fact& fact);
    void show_script_dialog(WebKitScriptDialog* script_dialog, const DialogLook& look);
    void install_scripts(WebKitUserContentManager* manager,
                         const std::vector<std::string>& all_frame_scripts);
    void set_icon(const std::optional<WindowIcon>& icon);
    void place(const FrameExtents& frame);
    void replace_for_frame();
    bool decide(const NavigationRequest& request);
    bool decide_navigation_action(WebKitNavigationAction* action);
    void decide_new_window(WebKitNavigationAction* action);
    void page_call(WebKitUserMessage* message);
    void close();
    void end_now();

    WindowSpec spec_;
    PageCallSink& page_calls_;
    WindowEvents events_;
    WindowSession session_;
    GNetworkMonitor* network_ = nullptr;  // the process's own, never freed
    GtkWidget* window_ = nullptr;         // owned by GTK's toplevel list until destroyed
    WebKitWebView* view_ = nullptr;       // owned by window_
    GtkWidget* overlay_ = nullptr;        // owned by window_, holds view_ and the progress sign
    std::optional<FrameExtents> placed_with_;
    bool placement_final_ = false;
    std::unique_ptr<FrameRequests> requests_;
    bool closing_ = false;  // the player closed the window: the page is leaving
    guint close_wait_ = 0;
    bool destroyed_ = false;
};

}  // namespace shell::gtk
