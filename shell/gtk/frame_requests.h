#pragma once
// What the documents of a view ask of the player beyond navigations and script dialogs,
// translated for the portable answers: permissions (and their queried state), HTTP
// authentication, the file chooser, and addresses dropped on the view by another program.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "gobject_ptr.h"
#include "shell/frame_requests.h"

namespace shell::gtk {

class FrameRequests {
  public:
    // `granted` answers whether the window grants a permission to a document of that origin
    // (empty: the engine does not say who asks).
    using Granted = std::function<bool(PermissionKind kind, const std::string& requester_origin)>;
    FrameRequests(WebKitWebView* view, GtkWindow* window, std::string title, Granted granted);
    ~FrameRequests();
    FrameRequests(const FrameRequests&) = delete;
    FrameRequests& operator=(const FrameRequests&) = delete;

    // The web process heard the player's click or key press in a frame of another origin than
    // the main document's, since that document was made.
    void foreign_frame_acted() { foreign_frame_acted_ = true; }

  private:
    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest*, gpointer);
    static gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery*,
                                              gpointer);
    static gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest*, gpointer);
    static gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest*, gpointer);
    static void on_chooser_response(GtkNativeDialog*, gint, gpointer);
    static void on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*,
                                      guint, guint, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);

    void show_file_chooser(WebKitFileChooserRequest* request);
    void end_file_chooser();

    WebKitWebView* view_;
    GtkWindow* window_;
    std::string title_;
    Granted granted_;
    bool foreign_frame_acted_ = false;
    bool passing_drop_on_ = false;
    GObjectPtr<GtkFileChooserNative> chooser_;
    GObjectPtr<WebKitFileChooserRequest> chooser_request_;
};

}  // namespace shell::gtk
