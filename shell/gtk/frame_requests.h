#pragma once
// What the documents of a view ask of the player beyond navigations and script dialogs, told to
// the window's session as facts, and its answers carried out: permissions (and their queried
// state), HTTP authentication, the file chooser, and addresses dropped on the view by another
// program.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "gobject_ptr.h"
#include "shell/window_session.h"

namespace shell::gtk {

class FrameRequests {
  public:
    // Hands a fact to the window's session and gives back its answer.
    using Ask = std::function<Commands(const Fact& fact)>;
    FrameRequests(WebKitWebView* view, GtkWindow* window, Ask ask);
    ~FrameRequests();
    FrameRequests(const FrameRequests&) = delete;
    FrameRequests& operator=(const FrameRequests&) = delete;

  private:
    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest*, gpointer);
    static gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery*,
                                              gpointer);
    static gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest*, gpointer);
    static gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest*, gpointer);
    static void on_chooser_response(GtkNativeDialog*, gint, gpointer);
    static void on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*,
                                      guint, guint, gpointer);

    bool granted(const Fact& fact);
    bool drop_refused_addresses(GtkSelectionData* data);
    void show_file_chooser(WebKitFileChooserRequest* request, const DialogLook& look);
    void end_file_chooser();

    WebKitWebView* view_;
    GtkWindow* window_;
    Ask ask_;
    bool passing_drop_on_ = false;
    GObjectPtr<GtkFileChooserNative> chooser_;
    GObjectPtr<WebKitFileChooserRequest> chooser_request_;
};

}  // namespace shell::gtk
