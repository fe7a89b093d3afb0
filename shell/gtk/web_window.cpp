#include "web_window.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "engine_facts.h"
#include "gobject_ptr.h"
#include "local_origin.h"
#include "webext_protocol.h"
#include "window_chrome.h"

namespace shell::gtk {

namespace {

std::optional<FrameExtents> read_frame_extents(GtkWidget* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    if (!gdk_window) return std::nullopt;
    GdkAtom type = nullptr;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    if (!gdk_property_get(gdk_window, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                          gdk_atom_intern_static_string("CARDINAL"), 0, 4 * sizeof(gulong), FALSE,
                          &type, &format, &length, &data)) {
        return std::nullopt;
    }
    std::unique_ptr<guchar, GFree> owned(data);
    // Format-32 properties come as longs (X11's convention).
    if (format != 32 || length < static_cast<gint>(4 * sizeof(gulong))) return std::nullopt;
    const auto* values = reinterpret_cast<const gulong*>(data);
    return FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]),
                        static_cast<int>(values[2]), static_cast<int>(values[3])};
}

void set_min_size(GtkWidget* window, Size logical) {
    GdkGeometry geometry{};
    geometry.min_width = logical.width;
    geometry.min_height = logical.height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

GdkMonitor* primary_monitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return nullptr;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

void send_reply(WebKitUserMessage* message, const std::string& text) {
    webkit_user_message_send_reply(
        message,
        webkit_user_message_new(protocol::PAGE_CALL_REPLY,
                                g_variant_new(protocol::PAGE_CALL_REPLY_PARAMS, text.c_str())));
}

}  // namespace

WebWindow::WebWindow(const WindowSpec& window_spec,
                     const std::vector<std::string>& all_frame_scripts,
                     WebKitWebContext* web_context, WebKitSettings* settings,
                     const std::optional<WindowIcon>& icon, const WindowLook& look,
                     PageCallSink& page_calls, WindowEvents events)
    : spec_(window_spec),
      page_calls_(page_calls),
      events_(std::move(events)),
      session_(SessionSetup{spec_.label, spec_.title, spec_.url.serialize(), spec_.on_navigation,
                            look}) {
    GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    install_scripts(manager.get(), all_frame_scripts);
    view_ =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "settings",
                                     settings, "user-content-manager", manager.get(), nullptr));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
    g_signal_connect(view_, "print", G_CALLBACK(on_print), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
    prepare_view(view_);
    // WebKitGTK ends a web process that reports a file: address the UI process did not expect,
    // and a server can make it report one: a redirect of any frame to file:, which the engine
    // takes up before any hook of ours. Told that any local path may appear in this view, the UI
    // process lets the web process's own checks refuse such a redirect instead (the web process
    // reads files of the user anyway: it runs without a sandbox). The view keeps it, for the
    // process started again after a crash too.
    webkit_web_view_load_html(view_, "", "file:///");

    // The load starts the web process; building and showing the window overlaps its start-up
    // instead of coming before it. The view gets its size long before the first response.
    std::optional<Rgb> background;
    std::optional<Command> sign;
    for (const Command& command : session_.handle(WindowOpened{})) {
        if (command.what == Do::SetBackground) background = command.colour;
        if (command.what == Do::ShowProgressSign) sign = command;
        carry_out({command});
    }

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    prepare_window(window_, background);
    gtk_window_set_title(GTK_WINDOW(window_), spec_.title.c_str());
    overlay_ = with_progress_sign(GTK_WIDGET(view_), background,
                                  sign ? sign->delay : std::chrono::milliseconds{0},
                                  sign ? sign->size : 0);
    if (!sign) hide_progress_sign(overlay_);
    gtk_container_add(GTK_CONTAINER(window_), overlay_);
    set_icon(icon);
    requests_ = std::make_unique<FrameRequests>(
        view_, GTK_WINDOW(window_), [this](const Fact& fact) { return session_.handle(fact); });

    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
    gtk_widget_add_events(
        window_, GDK_PROPERTY_CHANGE_MASK | GDK_STRUCTURE_MASK | GDK_VISIBILITY_NOTIFY_MASK);
    g_signal_connect(window_, "property-notify-event", G_CALLBACK(on_property_notify), this);
    g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
    g_signal_connect(window_, "unmap-event", G_CALLBACK(on_unmap), this);
    g_signal_connect(window_, "visibility-notify-event", G_CALLBACK(on_visibility), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);

    place(FrameExtents{});
    gtk_widget_show_all(window_);

    network_ = g_network_monitor_get_default();
    tell(NetworkChanged{g_network_monitor_get_network_available(network_) != FALSE});
    g_signal_connect(network_, "network-changed", G_CALLBACK(on_network_changed), this);
}

WebWindow::~WebWindow() {
    if (network_) g_signal_handlers_disconnect_by_data(network_, this);
    if (close_wait_) g_source_remove(close_wait_);
    requests_.reset();
    if (destroyed_) return;
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
}

WebWindow::Outcome WebWindow::tell(const Fact& fact) {
    return carry_out(session_.handle(fact));
}

WebWindow::Outcome WebWindow::carry_out(const Commands& commands) {
    Outcome outcome;
    for (const Command& command : commands) {
        switch (command.what) {
            case Do::Go:
                outcome.go_on = true;
                break;
            case Do::Load:
                webkit_web_view_load_uri(view_, command.address.c_str());
                break;
            case Do::Reload:
                webkit_web_view_reload(view_);
                break;
            case Do::GoBack:
                webkit_web_view_go_back(view_);
                break;
            case Do::ShowFailurePage:
                outcome.page_replaced = true;
                webkit_web_view_load_alternate_html(view_, command.markup.c_str(),
                                                    command.address.c_str(), nullptr);
                break;
            case Do::SetBackground:
                set_view_background(view_, command.colour);
                break;
            case Do::HideProgressSign:
                if (overlay_) hide_progress_sign(overlay_);
                break;
            case Do::SetZoom:
                webkit_web_view_set_zoom_level(view_, command.zoom);
                break;
            case Do::EndRun:
                if (events_.engine_failed && command.failure)
                    events_.engine_failed(*command.failure);
                break;
            // WebKitGTK has the view visible while it is mapped: out of sight the window's
            // content is unmapped, in place and at its size. It has no memory target per view.
            case Do::RestView:
            case Do::WakeView:
                if (overlay_ && !destroyed_)
                    gtk_widget_set_child_visible(overlay_, command.what == Do::WakeView);
                break;
            // Answered where the fact came from, or nothing to do here.
            case Do::StopAndKeep:
            case Do::ShowProgressSign:
            case Do::Deny:
            case Do::ShowDialog:
            case Do::ShowFileChooser:
            case Do::GoOnWithoutCredentials:
            case Do::CallPage:
            case Do::Reply:
                break;
        }
    }
    return outcome;
}

std::uint64_t WebWindow::page_id() const {
    return destroyed_ ? 0 : webkit_web_view_get_page_id(view_);
}

void WebWindow::install_scripts(WebKitUserContentManager* manager,
                                const std::vector<std::string>& all_frame_scripts) {
    auto add = [manager](const std::string& source, WebKitUserContentInjectedFrames frames) {
        WebKitUserScript* script = webkit_user_script_new(
            source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    };
    for (const auto& source : all_frame_scripts) add(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    for (const auto& source : spec_.main_frame_scripts)
        add(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
}

void WebWindow::set_icon(const std::optional<WindowIcon>& icon) {
    if (!icon || icon->width == 0 || icon->height == 0 ||
        icon->rgba.size() != std::size_t{icon->width} * icon->height * 4) {
        return;
    }
    GBytes* bytes = g_bytes_new(icon->rgba.data(), icon->rgba.size());
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
        static_cast<int>(icon->height), static_cast<int>(icon->width * 4)));
    g_bytes_unref(bytes);
    // The built-in image, and the emblem's other sizes where the installed icon theme has them.
    GList* icons = g_list_append(nullptr, g_object_ref(pixbuf.get()));
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    const char* application_id = g_get_prgname();
    for (const int size : WINDOW_ICON_THEME_SIZES) {
        if (!theme || !application_id || static_cast<std::uint32_t>(size) == icon->width) continue;
        GdkPixbuf* themed = gtk_icon_theme_load_icon(theme, application_id, size,
                                                     GTK_ICON_LOOKUP_FORCE_SIZE, nullptr);
        if (themed) icons = g_list_append(icons, themed);
    }
    gtk_window_set_icon_list(GTK_WINDOW(window_), icons);
    g_list_free_full(icons, g_object_unref);
}

void WebWindow::place(const FrameExtents& frame) {
    GdkMonitor* monitor = primary_monitor();
    if (!monitor) {
        gtk_window_set_default_size(GTK_WINDOW(window_), spec_.inner_size.width,
                                    spec_.inner_size.height);
        if (spec_.min_inner_size) set_min_size(window_, *spec_.min_inner_size);
        return;
    }
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));

    const Placement placement = place_window(
        spec_, scale, {area.x * scale, area.y * scale, area.width * scale, area.height * scale},
        frame);

    if (placement.min_content) set_min_size(window_, logical_within(*placement.min_content, scale));
    const auto [width, height] = logical_within(placement.content, scale);
    if (gtk_widget_get_mapped(window_)) {
        gtk_window_resize(GTK_WINDOW(window_), width, height);
    } else {
        gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    }
    if (placement.position) {
        gtk_window_move(GTK_WINDOW(window_), to_logical(placement.position->x, scale),
                        to_logical(placement.position->y, scale));
    }
    placed_with_ = frame;
}

// Under a window manager the frame is known only once the window is mapped: the placement is
// made again, once, counting it.
void WebWindow::replace_for_frame() {
    if (placement_final_) return;
    auto frame = read_frame_extents(window_);
    if (!frame) return;
    placement_final_ = true;
    if (placed_with_ && *frame == *placed_with_) return;
    place(*frame);
}

gboolean WebWindow::on_property_notify(GtkWidget*, GdkEventProperty* event, gpointer self) {
    if (event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")) {
        static_cast<WebWindow*>(self)->replace_for_frame();
    }
    return FALSE;
}

gboolean WebWindow::on_map(GtkWidget*, GdkEvent*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    window->replace_for_frame();
    window->tell(WindowExposureChanged{true, {}, {}});
    return FALSE;
}

// The window system's unmap (another workspace, a window manager hiding it) leaves the widgets
// mapped, so the engine would go on painting and the page would read "visible".
gboolean WebWindow::on_unmap(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<WebWindow*>(self)->tell(WindowExposureChanged{false, {}, {}});
    return FALSE;
}

gboolean WebWindow::on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer self) {
    const bool covered = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
    static_cast<WebWindow*>(self)->tell(WindowExposureChanged{{}, {}, covered});
    return FALSE;
}

gboolean WebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    if (!(event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return FALSE;
    const bool iconified = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    static_cast<WebWindow*>(self)->tell(WindowExposureChanged{{}, iconified, {}});
    return FALSE;
}

// The requester of a main-frame request is known by its referrer, where it has one.
bool WebWindow::decide_main_frame_navigation(const protocol::GateQuestion& question) {
    NavigationRequest request;
    request.kind = NavigationKind::MainFrameRequest;
    request.target = question.url;
    request.frame = NavigationFrame::Main;
    if (!question.referrer.empty()) request.requester_origin = document_origin(question.referrer);
    request.foreign_frame_acted = question.foreign_frame_acted;
    return decide(request);
}

bool WebWindow::decide(const NavigationRequest& request) {
    if (destroyed_) return false;
    return tell(NavigationAsked{request}).go_on;
}

// The web engine does not say here which frame navigates. A new main-frame request is decided by
// the web process's gate before it leaves (where the frame is known); here come redirects, which
// the engine marks with the request's destination (Sec-Fetch-Dest, "document" for the main
// frame) when the target is secure, and targets that the engine shows without a request.
bool WebWindow::decide_navigation_action(WebKitNavigationAction* action) {
    WebKitURIRequest* uri_request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(uri_request);
    if (!uri) return false;
    NavigationRequest request;
    request.target = uri;
    if (webkit_navigation_action_is_redirect(action)) {
        request.kind = NavigationKind::Redirect;
        SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uri_request);
        const char* destination =
            headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
        if (destination) {
            request.frame = std::string_view(destination) == "document" ? NavigationFrame::Main
                                                                        : NavigationFrame::Sub;
        }
    } else {
        request.kind =
            shown_without_request(uri) ? NavigationKind::WithoutRequest : NavigationKind::SubFrame;
    }
    return decide(request);
}

// The engine does not say which frame asked for a window: the requester is known by its
// referrer.
void WebWindow::decide_new_window(WebKitNavigationAction* action) {
    WebKitURIRequest* uri_request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(uri_request);
    if (!uri) return;
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uri_request);
    const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    NavigationRequest request;
    request.kind = NavigationKind::OpenWindow;
    request.target = uri;
    if (referrer) request.requester_origin = document_origin(referrer);
    decide(request);
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            if (self->decide_navigation_action(
                    webkit_navigation_policy_decision_get_navigation_action(navigation))) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            webkit_policy_decision_ignore(decision);
            self->decide_new_window(
                webkit_navigation_policy_decision_get_navigation_action(navigation));
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision))
                return FALSE;
            const char* uri = webkit_uri_request_get_uri(
                webkit_response_policy_decision_get_request(response_decision));
            WebKitURIResponse* response =
                webkit_response_policy_decision_get_response(response_decision);
            ResponseArrived arrived;
            arrived.address = uri ? uri : "";
            arrived.status = static_cast<int>(webkit_uri_response_get_status_code(response));
            arrived.declared_length = declared_length(response);
            if (self->destroyed_ || !uri || !self->tell(arrived).go_on) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            return FALSE;
        }
    }
    return FALSE;
}

bool WebWindow::allows_download(WebKitDownload* download) {
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (destroyed_) return false;
    return tell(DownloadAsked{uri ? uri : ""}).go_on;
}

// window.open comes here without a new-window decision first.
GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    static_cast<WebWindow*>(data)->decide_new_window(action);
    return nullptr;  // never a second window
}

void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    static_cast<WebWindow*>(data)->tell(
        MainFrameCommitted{uri ? uri : "", webkit_web_view_can_go_back(view) != FALSE});
}

gboolean WebWindow::on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                   GError* error, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    LoadFailed failed;
    failed.address = uri ? uri : "";
    const char* shown = webkit_web_view_get_uri(view);
    failed.view_address = shown ? shown : "";
    failed.can_go_back = webkit_web_view_can_go_back(view) != FALSE;
    // WebKit refuses a main-frame redirect to anything but the web (data:, about:, a restricted
    // port) below every hook, once it has committed an empty document in the page's place.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT)) {
        failed.refused_redirect_committed = event == WEBKIT_LOAD_COMMITTED;
        if (failed.refused_redirect_committed) self->tell(failed);
        return TRUE;  // never the engine's error page
    }
    failed.kind = failure_kind(error);
    failed.cause = failure_cause(error);
    failed.detail = error ? error->message : "";
    return self->tell(failed).page_replaced;
}

// Never a way to go on with a certificate that is not trusted: the failure page, like any other.
gboolean WebWindow::on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                  GTlsCertificateFlags flags, gpointer data) {
    LoadFailed failed;
    failed.kind = LoadFailureKind::Insecure;
    failed.cause = LoadFailureCause::CertificateUntrusted;
    failed.detail = untrusted_certificate_detail(certificate_problems(flags));
    failed.address = uri ? uri : "";
    return static_cast<WebWindow*>(data)->tell(failed).page_replaced;
}

void WebWindow::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                              gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    if (self->closing_) return;  // the window ends it itself
    const char* uri = webkit_web_view_get_uri(view);
    self->tell(WebProcessEnded{EngineProcess::Page, termination_kind(reason), uri ? uri : ""});
}

gboolean WebWindow::on_print(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
    static_cast<WebWindow*>(data)->tell(DialogAsked{DialogKind::Print});
    return TRUE;  // the engine's own dialog never comes
}

// Frames of other origins never get here: the web process answers their dialogs itself.
gboolean WebWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    for (const Command& command : self->session_.handle(DialogAsked{dialog_kind(type)})) {
        if (command.what == Do::ShowDialog) self->show_script_dialog(dialog, command.dialog);
        // Go: the page is left; a denied dialog keeps the engine's answer of none.
        if (command.what == Do::Go && type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        }
    }
    return TRUE;
}

void WebWindow::show_script_dialog(WebKitScriptDialog* script_dialog, const DialogLook& look) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(script_dialog);
    const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
    GtkWidget* dialog =
        gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_DESTROY_WITH_PARENT,
                               alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                               "%s", webkit_script_dialog_get_message(script_dialog));
    if (!alert)
        gtk_dialog_add_button(GTK_DIALOG(dialog), look.dismiss.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), look.accept.c_str(), GTK_RESPONSE_OK);
    gtk_window_set_modal(GTK_WINDOW(dialog), look.modal);
    gtk_window_set_title(GTK_WINDOW(dialog), look.title.c_str());
    GtkWidget* entry = nullptr;
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(entry),
                           webkit_script_dialog_prompt_get_default_text(script_dialog));
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_container_add(
            GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), entry);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    // The dialog holds the engine's until it answers it; a dialog destroyed with the window
    // answers nothing (the page is gone).
    g_object_set_data_full(
        G_OBJECT(dialog), "script-dialog", webkit_script_dialog_ref(script_dialog),
        [](gpointer held) { webkit_script_dialog_unref(static_cast<WebKitScriptDialog*>(held)); });
    g_object_set_data(G_OBJECT(dialog), "entry", entry);
    g_signal_connect(dialog, "response", G_CALLBACK(on_script_dialog_response), this);
    gtk_widget_show_all(dialog);
}

void WebWindow::on_script_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* entry = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(dialog), "entry"));
    auto* script_dialog =
        static_cast<WebKitScriptDialog*>(g_object_get_data(G_OBJECT(dialog), "script-dialog"));
    const bool ok = response == GTK_RESPONSE_OK;
    switch (webkit_script_dialog_get_dialog_type(script_dialog)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(script_dialog, ok);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            webkit_script_dialog_prompt_set_text(
                script_dialog, ok ? gtk_entry_get_text(GTK_ENTRY(entry)) : nullptr);
            break;
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            break;
    }
    webkit_script_dialog_close(script_dialog);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    static_cast<WebWindow*>(data)->session_.handle(OwnDialogClosed{});
}

// The window's own keys come before the page's: reload and zoom as on the shipping platform.
gboolean WebWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    const Commands commands = self->session_.handle(
        KeyPressed{key_press_of(event), webkit_web_view_get_zoom_level(self->view_)});
    if (commands.empty()) return FALSE;  // the page's own key
    self->carry_out(commands);
    return TRUE;
}

// The player closes the window: the web process lets the page go (its beforeunload handlers run,
// without asking anything), or, when it does not answer within CLOSE_WAIT (a frame that never
// yields, a page held in a dialog), the window ends it. Either way the window goes.
gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<WebWindow*>(data)->close();
    return TRUE;
}

void WebWindow::close() {
    if (closing_) return;
    closing_ = true;
    tell(WindowClosing{});
    close_wait_ = g_timeout_add(static_cast<guint>(CLOSE_WAIT.count()), on_close_wait_over, this);
    webkit_web_view_try_close(view_);
}

// A page's own window.close() is refused: only the player closes the window.
void WebWindow::on_view_close(WebKitWebView*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    if (self->closing_ && !self->destroyed_) gtk_widget_destroy(self->window_);
}

gboolean WebWindow::on_close_wait_over(gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    self->close_wait_ = 0;
    self->end_now();
    return G_SOURCE_REMOVE;
}

void WebWindow::end_now() {
    webkit_web_view_terminate_web_process(view_);
    if (!destroyed_) gtk_widget_destroy(window_);
}

// The mouse's back button: GDK numbers the side buttons after the wheel's.
gboolean WebWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    constexpr guint BACK_BUTTON = 8;
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    auto* self = static_cast<WebWindow*>(data);
    const Commands commands = self->session_.handle(
        MouseButtonPressed{event->button == BACK_BUTTON ? MouseButton::Back : MouseButton::Other});
    if (commands.empty()) return FALSE;  // the page's own click
    self->carry_out(commands);
    return TRUE;
}

void WebWindow::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    if (!self->destroyed_) self->tell(NetworkChanged{available != FALSE});
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    self->destroyed_ = true;
    if (self->close_wait_) g_source_remove(std::exchange(self->close_wait_, 0));
    self->requests_.reset();
    self->overlay_ = nullptr;
    if (self->events_.closed) self->events_.closed(self->spec_.label);
}

gboolean WebWindow::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    const char* name = webkit_user_message_get_name(message);
    if (!name) return FALSE;
    if (std::string_view(name) == protocol::FOREIGN_FRAME_ACTED_MESSAGE) {
        self->tell(ForeignFrameActed{});
        return TRUE;
    }
    if (std::string_view(name) != protocol::PAGE_CALL_MESSAGE) return FALSE;
    self->page_call(message);
    return TRUE;
}

// The extension sends no address for a sandboxed document, whose origin is opaque.
void WebWindow::page_call(WebKitUserMessage* message) {
    PageMessageArrived arrived;
    GVariant* params = webkit_user_message_get_parameters(message);
    GVariantPtr text_variant;
    if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(protocol::PAGE_CALL_PARAMS))) {
        arrived.malformed = true;
    } else {
        const char* frame_uri = nullptr;
        gboolean main_frame = FALSE;
        g_variant_get(params, "(&sb@s)", &frame_uri, &main_frame, nullptr);
        text_variant.reset(g_variant_get_child_value(params, 2));
        gsize text_length = 0;
        const char* text = g_variant_get_string(text_variant.get(), &text_length);
        arrived.document = CallingDocument{frame_uri, false};
        arrived.text = std::string_view(text, text_length);
        arrived.size = text_length;
    }
    for (Command& command : session_.handle(arrived)) {
        if (command.what == Do::Reply) send_reply(message, command.text);
        if (command.what != Do::CallPage || !command.call) continue;
        auto held =
            std::shared_ptr<WebKitUserMessage>(WEBKIT_USER_MESSAGE(g_object_ref(message)),
                                               [](WebKitUserMessage* m) { g_object_unref(m); });
        page_calls_.handle_page_call(std::move(*command.call), [held](std::string reply_text) {
            send_reply(held.get(), reply_text);
        });
    }
}

}  // namespace shell::gtk
