// Permissions, authentication, the file chooser and dropped addresses: the engine's events as
// the session's facts, its commands as the engine's calls. WebKitGTK names no asking frame in the
// UI process for any of them but a permission's queried state, so the facts name no asker.
#include "frame_requests.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/window_session.h"

namespace shell::gtk {

namespace {

// The kinds a request asks for (a camera with its microphone asks for both).
std::vector<PermissionKind> kinds_of(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        std::vector<PermissionKind> kinds;
        if (webkit_user_media_permission_is_for_display_device(media))
            kinds.push_back(PermissionKind::ScreenCapture);
        if (webkit_user_media_permission_is_for_video_device(media))
            kinds.push_back(PermissionKind::Camera);
        if (webkit_user_media_permission_is_for_audio_device(media))
            kinds.push_back(PermissionKind::Microphone);
        // Keeps the list from being empty: on_permission_request starts from true and only a
        // refused kind turns it false, so an empty list would be allowed without asking the
        // session.
        if (kinds.empty()) kinds.push_back(PermissionKind::Other);
        return kinds;
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {PermissionKind::Geolocation};
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {PermissionKind::Notifications};
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return {PermissionKind::PointerLock};
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {PermissionKind::ClipboardRead};
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return {PermissionKind::DeviceList};
    if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request))
        return {PermissionKind::MediaKeySystem};
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request))
        return {PermissionKind::StorageAccess};
    if (WEBKIT_IS_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request))
        return {PermissionKind::MediaPlugins};
    return {PermissionKind::Other};
}

// The Permissions API's names of the kinds above.
constexpr std::array<std::pair<std::string_view, PermissionKind>, 10> QUERY_NAMES{{
    {"geolocation", PermissionKind::Geolocation},
    {"notifications", PermissionKind::Notifications},
    {"push", PermissionKind::Notifications},
    {"camera", PermissionKind::Camera},
    {"microphone", PermissionKind::Microphone},
    {"display-capture", PermissionKind::ScreenCapture},
    {"clipboard-read", PermissionKind::ClipboardRead},
    {"storage-access", PermissionKind::StorageAccess},
    {"midi", PermissionKind::Midi},
    {"screen-wake-lock", PermissionKind::Other},
}};

// No origin object gives nullopt, while an origin without a string form is parsed as "null", the
// way the web platform writes an opaque origin.
std::optional<weburl::Origin> origin_of(WebKitSecurityOrigin* origin) {
    if (!origin) return std::nullopt;
    GCharPtr text(webkit_security_origin_to_string(origin));
    return weburl::parse_origin(text ? text.get() : "null");
}

// Looks for the command anywhere in the answer, and an empty answer counts as no. What silence
// means therefore depends on the command asked for: with Do::Go it refuses, with Do::Deny it lets
// the address through.
bool answered(const Commands& commands, Do what) {
    for (const Command& command : commands) {
        if (command.what == what) return true;
    }
    return false;
}

}  // namespace

// The dropped data without the addresses the session refuses: a form of it that names one is
// emptied. True when something was taken out. (A form that names no address is left.)
bool FrameRequests::drop_refused_addresses(GtkSelectionData* data) {
    GCharPtr target_name(gdk_atom_name(gtk_selection_data_get_target(data)));
    const std::string_view target = target_name ? target_name.get() : "";
    auto refused = [this](std::string_view address) {
        return answered(ask_(AddressDropped{std::string(address)}), Do::Deny);
    };
    bool any_refused = false;
    if (target == "text/uri-list") {
        gchar** uris = gtk_selection_data_get_uris(data);
        // The question stands left of the || so that the session is asked about each address, even
        // after one was refused. The test of uri itself covers a null array, which GTK returns
        // when the data holds no list.
        for (gchar** uri = uris; uri && *uri; ++uri) any_refused = refused(*uri) || any_refused;
        g_strfreev(uris);
    } else {
        // _NETSCAPE_URL ("address\ntitle"), text/plain and the other text forms.
        const gint length = gtk_selection_data_get_length(data);
        const guchar* bytes = gtk_selection_data_get_data(data);
        // GTK gives a negative length when the data could not be retrieved, and only format 8
        // means plain bytes that can be read as text.
        if (length > 0 && bytes && gtk_selection_data_get_format(data) == 8) {
            std::string_view text(reinterpret_cast<const char*>(bytes),
                                  static_cast<std::size_t>(length));
            any_refused = refused(text.substr(0, text.find_first_of("\r\n")));
        }
    }
    if (any_refused) {
        // Replaces the bytes with none but keeps the data's type, so the view's handler still
        // receives the form it expects. One refused address empties the whole list, including the
        // addresses that were let through.
        gtk_selection_data_set(data, gtk_selection_data_get_data_type(data), 8,
                               reinterpret_cast<const guchar*>(""), 0);
    }
    return any_refused;
}

// The view and the window are held as plain pointers, without a reference, and the destructor
// still uses the view, so it has to outlive this object. The handlers receive this object as their
// data.
FrameRequests::FrameRequests(WebKitWebView* view, GtkWindow* window, Ask ask)
    : view_(view), window_(window), ask_(std::move(ask)) {
    g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(view_, "query-permission-state", G_CALLBACK(on_query_permission_state), this);
    g_signal_connect(view_, "authenticate", G_CALLBACK(on_authenticate), this);
    g_signal_connect(view_, "run-file-chooser", G_CALLBACK(on_run_file_chooser), this);
    // Before the view's own handler, which hands the data to the page.
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
}

FrameRequests::~FrameRequests() {
    // Disconnects before the chooser is ended, so that no signal of the view reaches an object
    // being destroyed. Ending an open chooser still calls ask_, so whatever that function uses
    // must be alive here.
    g_signal_handlers_disconnect_by_data(view_, this);
    end_file_chooser();
}

bool FrameRequests::granted(const Fact& fact) {
    return answered(ask_(fact), Do::Go);
}

gboolean FrameRequests::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                              gpointer data) {
    auto* self = static_cast<FrameRequests*>(data);
    bool granted = true;
    for (PermissionKind kind : kinds_of(request)) {
        // The call comes before && so that each kind is put to the session even after a refusal. A
        // camera granted and a microphone refused gives false, and the request is denied as a
        // whole, since it takes one answer for both.
        granted = self->granted(PermissionRequested{kind, std::nullopt}) && granted;
    }
    if (granted) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

// The state a page reads is the answer it would get: the engine's default says it would be asked.
gboolean FrameRequests::on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query,
                                                  gpointer data) {
    auto* self = static_cast<FrameRequests*>(data);
    const std::string_view name = webkit_permission_state_query_get_name(query);
    for (const auto& [known, kind] : QUERY_NAMES) {
        // A name missing from the table ends in the FALSE below, which leaves the query to the
        // engine's default. Several names may share a kind: "push" gets the answer of
        // "notifications".
        if (known != name) continue;
        const bool granted = self->granted(PermissionRequested{
            kind, origin_of(webkit_permission_state_query_get_security_origin(query))});
        webkit_permission_state_query_finish(
            query, granted ? WEBKIT_PERMISSION_STATE_GRANTED : WEBKIT_PERMISSION_STATE_DENIED);
        return TRUE;
    }
    return FALSE;
}

// Cancelling would fail the load; without credentials the document gets the server's refusal.
gboolean FrameRequests::on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                        gpointer data) {
    auto* self = static_cast<FrameRequests*>(data);
    // Null credentials let the load go on unauthenticated. An answer without that command, an
    // empty one included, cancels.
    if (answered(self->ask_(AuthenticationAsked{}), Do::GoOnWithoutCredentials))
        webkit_authentication_request_authenticate(request, nullptr);
    else
        webkit_authentication_request_cancel(request);
    return TRUE;  // never the engine's sign-in box
}

gboolean FrameRequests::on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request,
                                            gpointer data) {
    auto* self = static_cast<FrameRequests*>(data);
    // The first command to show a chooser decides, and its dialog look is used. The request is
    // then still unanswered when this returns: on_chooser_response or end_file_chooser settles it
    // later.
    for (const Command& command : self->ask_(FileChooserAsked{})) {
        if (command.what != Do::ShowFileChooser) continue;
        self->show_file_chooser(request, command.dialog);
        return TRUE;
    }
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

void FrameRequests::show_file_chooser(WebKitFileChooserRequest* request, const DialogLook& look) {
    // An empty label becomes null, for which GTK puts its own default text on the button.
    auto words = [](const std::string& text) { return text.empty() ? nullptr : text.c_str(); };
    // The player answers after the signal handler has returned, so the request needs a reference
    // of its own until then.
    chooser_request_ = add_ref(request);
    chooser_.reset(gtk_file_chooser_native_new(look.title.c_str(), window_,
                                               GTK_FILE_CHOOSER_ACTION_OPEN, words(look.accept),
                                               words(look.dismiss)));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser_.get()), look.modal);
    auto* file_chooser = GTK_FILE_CHOOSER(chooser_.get());
    gtk_file_chooser_set_select_multiple(file_chooser,
                                         webkit_file_chooser_request_get_select_multiple(request));
    // The filter is null when the page accepts files of any type, and the dialog then shows them
    // all.
    if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request))
        gtk_file_chooser_set_filter(file_chooser, filter);
    g_signal_connect(chooser_.get(), "response", G_CALLBACK(on_chooser_response), this);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser_.get()));
}

void FrameRequests::on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* self = static_cast<FrameRequests*>(data);
    // Any other response, such as dismissing the dialog, skips this block and leaves the request
    // set, so that end_file_chooser cancels it.
    if (response == GTK_RESPONSE_ACCEPT && self->chooser_request_) {
        GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        std::vector<const gchar*> files;
        for (GSList* name = names; name; name = name->next) {
            files.push_back(static_cast<const gchar*>(name->data));
        }
        // WebKit reads the array up to a null entry: two chosen files make three entries. The
        // entries borrow the strings of the GTK list, which is therefore freed only after the
        // call.
        files.push_back(nullptr);
        webkit_file_chooser_request_select_files(self->chooser_request_.get(), files.data());
        g_slist_free_full(names, g_free);
        // Cleared once answered, or end_file_chooser below would cancel a request that already has
        // its files.
        self->chooser_request_.reset();
    }
    self->end_file_chooser();
}

// Shared by the response handler and the destructor. With no request and no dialog it does
// nothing, so it can be called again after a chooser has ended.
void FrameRequests::end_file_chooser() {
    if (chooser_request_) webkit_file_chooser_request_cancel(chooser_request_.get());
    chooser_request_.reset();
    if (!chooser_) return;
    g_signal_handlers_disconnect_by_data(chooser_.get(), this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_.get()));
    chooser_.reset();
    // Told last, when both members are already empty, and only if there was a dialog, so the
    // session hears of one closing for each dialog ended here.
    ask_(OwnDialogClosed{true});
}

// A drag that this view started itself never navigates it (the engine's rule). The data the
// view gets is GTK's to free: the view's own handler gets a copy without the refused address.
void FrameRequests::on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x,
                                          gint y, GtkSelectionData* data, guint info, guint time,
                                          gpointer self_data) {
    auto* self = static_cast<FrameRequests*>(self_data);
    // The emission below runs this same handler again, and the flag makes that inner run return at
    // once so the copy goes on to the view's own handler. A source widget is known only for drags
    // that began inside this program.
    if (self->passing_drop_on_ || gtk_drag_get_source_widget(context)) return;
    GtkSelectionData* kept = gtk_selection_data_copy(data);
    if (self->drop_refused_addresses(kept)) {
        self->passing_drop_on_ = true;
        g_signal_emit_by_name(widget, "drag-data-received", context, x, y, kept, info, time);
        self->passing_drop_on_ = false;
        // Ends the outer emission, which would otherwise go on to hand the view the original data
        // with the refused address. When nothing was refused, it continues untouched and only the
        // copy is discarded.
        g_signal_stop_emission_by_name(widget, "drag-data-received");
    }
    gtk_selection_data_free(kept);
}

}  // namespace shell::gtk
