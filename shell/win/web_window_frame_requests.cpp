// What the documents of the view ask of the player beyond navigations: permissions, script
// dialogs and HTTP authentication, answered by the portable rules (shell/frame_requests.h) with
// the asking document's origin as the runtime names it; and the runtime's own features that
// release builds turn off.
#include "script_dialog.h"
#include "shell/frame_requests.h"
#include "web_window.h"
#include "wide.h"

namespace shell::win {

namespace {

// Kinds not listed, including those a newer runtime may add, become `Other`, so the rules still
// get a request to decide on.
PermissionKind kind_of(COREWEBVIEW2_PERMISSION_KIND kind) {
    switch (kind) {
        case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE:
            return PermissionKind::Microphone;
        case COREWEBVIEW2_PERMISSION_KIND_CAMERA:
            return PermissionKind::Camera;
        case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION:
            return PermissionKind::Geolocation;
        case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS:
            return PermissionKind::Notifications;
        case COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS:
            return PermissionKind::Sensors;
        case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ:
            return PermissionKind::ClipboardRead;
        case COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS:
            return PermissionKind::MultipleDownloads;
        case COREWEBVIEW2_PERMISSION_KIND_FILE_READ_WRITE:
            return PermissionKind::FileSystem;
        case COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY:
            return PermissionKind::Autoplay;
        case COREWEBVIEW2_PERMISSION_KIND_LOCAL_FONTS:
            return PermissionKind::LocalFonts;
        case COREWEBVIEW2_PERMISSION_KIND_MIDI_SYSTEM_EXCLUSIVE_MESSAGES:
            return PermissionKind::Midi;
        case COREWEBVIEW2_PERMISSION_KIND_WINDOW_MANAGEMENT:
            return PermissionKind::WindowManagement;
        default:
            return PermissionKind::Other;
    }
}

// Prompt has no case of its own; it shares the default with kinds this code does not know.
DialogKind dialog_kind_of(COREWEBVIEW2_SCRIPT_DIALOG_KIND kind) {
    switch (kind) {
        case COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT:
            return DialogKind::Alert;
        case COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM:
            return DialogKind::Confirm;
        case COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD:
            return DialogKind::BeforeUnload;
        default:
            return DialogKind::Prompt;
    }
}

// Takes the origin from the request and not from the window's main address, so a sub-frame is
// judged by its own origin and not by that of the page around it.
weburl::Origin origin_named(ICoreWebView2PermissionRequestedEventArgs* args) {
    CoString uri;
    args->get_Uri(uri.put());
    return document_origin(uri.utf8());
}

}  // namespace

// Answered at once: never the runtime's prompt, and nothing kept in the profile.
void WebWindow::permission_requested(ICoreWebView2PermissionRequestedEventArgs* args) {
    COREWEBVIEW2_PERMISSION_KIND kind{};
    args->get_PermissionKind(&kind);
    // `tell` is true only when the session answers with `Do::Go`. No commands, or commands without
    // it, mean a refusal.
    const bool granted = tell(PermissionRequested{kind_of(kind), origin_named(args)});
    // Only newer runtimes have this interface; on others the step is skipped. With nothing saved,
    // a later request raises the event again and is decided afresh, not from an earlier answer.
    if (auto saved = ComPtr<ICoreWebView2PermissionRequestedEventArgs>::share(args)
                         .as<ICoreWebView2PermissionRequestedEventArgs3>()) {
        saved->put_SavesInProfile(FALSE);
    }
    // The state is set on both outcomes, because leaving it at its default would let the runtime
    // show its prompt.
    args->put_State(granted ? COREWEBVIEW2_PERMISSION_STATE_ALLOW
                            : COREWEBVIEW2_PERMISSION_STATE_DENY);
}

// The runtime's own dialogs are off: what is not accepted answers as a dialog the player
// dismissed (confirm false, prompt null).
void WebWindow::script_dialog_opening(ICoreWebView2ScriptDialogOpeningEventArgs* args) {
    COREWEBVIEW2_SCRIPT_DIALOG_KIND kind{};
    args->get_Kind(&kind);
    CoString uri;
    args->get_Uri(uri.put());
    const DialogKind asked = dialog_kind_of(kind);
    // Reads the commands itself instead of calling `tell`, since `carry_out` passes over
    // `ShowDialog`. `Go` accepts at once without showing anything; with neither command the event
    // returns unaccepted, which counts as dismissed.
    for (const Command& command :
         session_.handle(DialogAsked{asked, document_origin(uri.utf8())})) {
        if (command.what == Do::Go) args->Accept();
        if (command.what != Do::ShowDialog) continue;
        // When no dialog could be shown, its closing callback does not report to the session, so
        // that is done here; otherwise the session would go on counting a dialog as open.
        if (!show_own_dialog(args, asked, command.dialog)) session_.handle(OwnDialogClosed{});
    }
}

// The dialog holds the runtime's event by its deferral until the player answers it.
bool WebWindow::show_own_dialog(ICoreWebView2ScriptDialogOpeningEventArgs* args, DialogKind asked,
                                const DialogLook& look) {
    // Without a deferral the runtime would take its answer as soon as the handler returns, before
    // the player could give one, so no dialog is shown in that case.
    ComPtr<ICoreWebView2Deferral> deferral;
    if (!hwnd_ || FAILED(args->GetDeferral(deferral.put())) || !deferral) return false;
    CoString message;
    CoString default_text;
    args->get_Message(message.put());
    args->get_DefaultText(default_text.put());
    const ScriptDialogKind shown = asked == DialogKind::Alert     ? ScriptDialogKind::Alert
                                   : asked == DialogKind::Confirm ? ScriptDialogKind::Confirm
                                                                  : ScriptDialogKind::Prompt;
    // The message and default text are copied out of the runtime's strings, which last only as
    // long as this call.
    const ScriptDialogText text{
        to_wide(look.title),  std::wstring(message.view()), std::wstring(default_text.view()),
        to_wide(look.accept), to_wide(look.dismiss),        look.modal};
    // The extra reference keeps the event's arguments usable after the handler has returned, as
    // the callback may run much later.
    auto held = ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs>::share(args);
    const bool shown_now =
        show_script_dialog(hwnd_, shown, text,
                           [alive = std::weak_ptr<WebWindow*>(self_), held, deferral, shown](
                               bool accepted, const std::wstring& result) {
                               // Dismissing skips `Accept`, which the script sees as false or
                               // null. Only a prompt has a text to return, and it has to be set
                               // before the deferral completes.
                               if (accepted) {
                                   if (shown == ScriptDialogKind::Prompt)
                                       held->put_ResultText(result.c_str());
                                   held->Accept();
                               }
                               // Completed whatever the answer and even if the window is gone,
                               // because the document's script stands still until then. Only the
                               // report to the session depends on the window being alive.
                               deferral->Complete();
                               if (auto self = alive.lock(); self && *self)
                                   (*self)->session_.handle(OwnDialogClosed{});
                           });
    // With no dialog to complete it, the deferral is released here, and the false result makes the
    // caller report the closing.
    if (!shown_now) deferral->Complete();
    return shown_now;
}

// Cancelled, the challenge gets no credentials and the document gets the server's refusal.
void WebWindow::authentication_requested(ICoreWebView2BasicAuthenticationRequestedEventArgs* args) {
    CoString uri;
    args->get_Uri(uri.put());
    // One `GoOnWithoutCredentials` anywhere in the answer is enough to cancel, and the commands
    // after it do not change that.
    bool without = false;
    for (const Command& command : session_.handle(AuthenticationAsked{document_origin(uri.utf8())}))
        without = without || command.what == Do::GoOnWithoutCredentials;
    args->put_Cancel(without ? TRUE : FALSE);
}

// Called from `configure`, before the first navigation, so the first document's requests are
// caught too. Each handler is kept in `subscriptions_` and removed by `unsubscribe` before the
// controller closes. Handlers for newer events are added only where the runtime offers the
// interface.
void WebWindow::watch_frame_requests(ICoreWebView2* view) {
    keep(subscribe<ICoreWebView2PermissionRequestedEventHandler>(
        view, &ICoreWebView2::add_PermissionRequested, &ICoreWebView2::remove_PermissionRequested,
        while_alive(
            [](WebWindow& window, ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                window.permission_requested(args);
            })));
    keep(subscribe<ICoreWebView2ScriptDialogOpeningEventHandler>(
        view, &ICoreWebView2::add_ScriptDialogOpening, &ICoreWebView2::remove_ScriptDialogOpening,
        while_alive(
            [](WebWindow& window, ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
                window.script_dialog_opening(args);
            })));
    if (auto view11 = ComPtr<ICoreWebView2>::share(view).as<ICoreWebView2_11>()) {
        keep(subscribe<ICoreWebView2ContextMenuRequestedEventHandler>(
            view11.get(), &ICoreWebView2_11::add_ContextMenuRequested,
            &ICoreWebView2_11::remove_ContextMenuRequested,
            while_alive([](WebWindow& window, ICoreWebView2*,
                           ICoreWebView2ContextMenuRequestedEventArgs* args) {
                window.context_menu_requested(args);
            })));
    }
    // Never the runtime's sign-in box.
    if (auto view10 = ComPtr<ICoreWebView2>::share(view).as<ICoreWebView2_10>()) {
        keep(subscribe<ICoreWebView2BasicAuthenticationRequestedEventHandler>(
            view10.get(), &ICoreWebView2_10::add_BasicAuthenticationRequested,
            &ICoreWebView2_10::remove_BasicAuthenticationRequested,
            while_alive([](WebWindow& window, ICoreWebView2*,
                           ICoreWebView2BasicAuthenticationRequestedEventArgs* args) {
                window.authentication_requested(args);
            })));
    }
}

// Release builds keep only a text field's editing items; a menu left empty does not show.
void WebWindow::context_menu_requested(ICoreWebView2ContextMenuRequestedEventArgs* args) {
    ComPtr<ICoreWebView2ContextMenuTarget> target;
    // Stays FALSE if the target cannot be read, so the menu is then filtered as for a place that
    // is not a text field.
    BOOL editable = FALSE;
    if (SUCCEEDED(args->get_ContextMenuTarget(target.put())) && target)
        target->get_IsEditable(&editable);
    ComPtr<ICoreWebView2ContextMenuItemCollection> items;
    UINT32 count = 0;
    // Items that cannot be listed cannot be filtered, so the whole menu is suppressed by marking
    // the event handled.
    if (FAILED(args->get_MenuItems(items.put())) || !items || FAILED(items->get_Count(&count))) {
        args->put_Handled(TRUE);
        return;
    }
    UINT32 kept = 0;
    // Runs from the last item to the first, since a removal shifts those after it. With three
    // items the order is 2, 1, 0: removing 1 moves the old 2 into its place, but that one has been
    // judged already. Testing before the decrement also ends the unsigned count properly at zero
    // items.
    for (UINT32 index = count; index-- > 0;) {
        ComPtr<ICoreWebView2ContextMenuItem> item;
        CoString name;
        if (SUCCEEDED(items->GetValueAtIndex(index, item.put())) && item)
            item->get_Name(name.put());
        if (kept_in_context_menu(services_.dev_tools, editable != FALSE, name.utf8())) {
            ++kept;
        } else {
            items->RemoveValueAtIndex(index);
        }
    }
    if (kept == 0) args->put_Handled(TRUE);
}

// The runtime's features a page could bring up: off where the rules say (release builds keep
// none of them; copy and paste by their keys stay, the runtime counts them as editing keys). The
// default context menu stays where its items can be filtered.
void WebWindow::set_features(ICoreWebView2Settings* settings, bool menu_filtered) const {
    // `dev_tools` picks the set of features, and `configure` applies it before the first
    // navigation because settings take effect from the next one on.
    const ViewFeatures features = view_features(services_.dev_tools);
    settings->put_AreDevToolsEnabled(features.inspector ? TRUE : FALSE);
    // The menu must stay enabled for its event to arrive. Where it can be filtered it is therefore
    // on even if the rules turn it off, and `context_menu_requested` strips it; elsewhere the
    // rules alone decide.
    settings->put_AreDefaultContextMenusEnabled(features.context_menu || menu_filtered ? TRUE
                                                                                       : FALSE);
    settings->put_IsStatusBarEnabled(features.status_bar ? TRUE : FALSE);
    // Off in every build, not only in release, because the runtime raises ScriptDialogOpening only
    // while its own dialogs are disabled.
    settings->put_AreDefaultScriptDialogsEnabled(FALSE);
    auto shared = ComPtr<ICoreWebView2Settings>::share(settings);
    if (auto settings3 = shared.as<ICoreWebView2Settings3>())
        settings3->put_AreBrowserAcceleratorKeysEnabled(features.browser_keys ? TRUE : FALSE);
    // Both the form filling and the password saving follow the single `autofill` rule. A runtime
    // without this interface keeps its own defaults for them.
    if (auto settings4 = shared.as<ICoreWebView2Settings4>()) {
        settings4->put_IsGeneralAutofillEnabled(features.autofill ? TRUE : FALSE);
        settings4->put_IsPasswordAutosaveEnabled(features.autofill ? TRUE : FALSE);
    }
}

}  // namespace shell::win
