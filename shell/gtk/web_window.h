#pragma once
// One native window: a GtkWindow holding a WebKitWebView.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "page_recovery.h"
#include "shell/context.h"
#include "shell/geometry.h"
#include "shell/page_call.h"
#include "shell/window.h"
#include "webext_protocol.h"

namespace shell::gtk {

// What a window reports to its back end.
struct WindowEvents {
    std::function<void(const std::string& label)> closed;
    std::function<void(Failure failure)> engine_failed;
};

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

  private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*,
                                     WebKitPolicyDecisionType, gpointer);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static gboolean on_user_message(WebKitWebView*, WebKitUserMessage*, gpointer);
    static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer);
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
    static void on_script_dialog_response(GtkDialog*, gint, gpointer);
    static void on_destroy(GtkWidget*, gpointer);
    static gboolean on_property_notify(GtkWidget*, GdkEventProperty*, gpointer);
    static gboolean on_map(GtkWidget*, GdkEvent*, gpointer);

    void load(const char* uri);
    void show_script_dialog(WebKitScriptDialog* script_dialog);
    void install_scripts(WebKitUserContentManager* manager,
                         const std::vector<std::string>& all_frame_scripts);
    void set_icon(const std::optional<WindowIcon>& icon);
    void place(const FrameExtents& frame);
    void replace_for_frame();
    NavigationAnswer answer(NavigationRequest& request);
    bool decide_navigation_action(WebKitNavigationAction* action);
    void decide_new_window(WebKitNavigationAction* action);
    void page_call(WebKitUserMessage* message);

    WindowSpec spec_;
    PageCallSink& page_calls_;
    WindowEvents events_;
    GtkWidget* window_ = nullptr;    // owned by GTK's toplevel list until destroyed
    WebKitWebView* view_ = nullptr;  // owned by window_
    std::optional<FrameExtents> placed_with_;
    bool placement_final_ = false;
    std::string committed_uri_;
    std::set<std::string> approved_;   // main-frame targets let through since the last commit
    std::set<std::string> own_loads_;  // targets the window loads itself, until asked for
    std::unique_ptr<PageRecovery> recovery_;
    bool destroyed_ = false;
};

}  // namespace shell::gtk
