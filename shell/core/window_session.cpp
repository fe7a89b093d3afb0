// One window's decisions around its page: navigations, responses, failures, keys, dialogs,
// permissions, downloads and page messages, answered as commands for the back end.
#include "shell/window_session.h"

#include <utility>

#include "shell/assets.h"
#include "shell/page_api.h"
#include "shell/page_message_limits.h"

namespace shell {

namespace {

Command command(Do what) {
    Command made;
    made.what = what;
    return made;
}

Command with_address(Do what, std::string address) {
    Command made = command(what);
    made.address = std::move(address);
    return made;
}

// The response lock lets through the main-frame documents the navigation rules let through.
bool may_be_main_frame(const NavigationRequest& request) {
    return request.frame != NavigationFrame::Sub && request.kind != NavigationKind::SubFrame &&
           request.kind != NavigationKind::OpenWindow;
}

// The local origin is the client's own, like a display-isolated scheme: only its own documents
// may frame it.
bool frames_the_local_origin_from_elsewhere(const NavigationRequest& request,
                                            const std::string& main_address) {
    return request.frame == NavigationFrame::Sub && is_local_origin_url(request.target) &&
           !is_local_origin_url(main_address);
}

// What follows a hidden progress sign when the page is put back (which may hide it again).
Commands restored(Commands commands, const Commands& restore) {
    for (const Command& c : restore) {
        if (c.what != Do::HideProgressSign) commands.push_back(c);
    }
    return commands;
}

}  // namespace

WindowSession::WindowSession(SessionSetup setup, std::function<Clock::time_point()> now)
    : setup_(std::move(setup)), now_(std::move(now)), recovery_(setup_.window_address) {}

std::optional<weburl::Origin> WindowSession::main_origin() const {
    if (main_address_.empty()) return std::nullopt;
    return document_origin(main_address_);
}

Commands WindowSession::handle(const Fact& fact) {
    struct Visit {
        WindowSession& session;
        Commands operator()(const WindowOpened&) { return session.opened(); }
        Commands operator()(const NavigationAsked& f) { return session.navigation(f); }
        Commands operator()(const ResponseArrived& f) { return session.response(f); }
        Commands operator()(const MainFrameCommitted& f) { return session.committed(f); }
        Commands operator()(const LoadFailed& f) { return session.load_failed(f); }
        Commands operator()(const WebProcessEnded& f) { return session.process_ended(f); }
        Commands operator()(const KeyPressed& f) { return session.key(f); }
        Commands operator()(const DialogAsked& f) { return session.dialog(f); }
        Commands operator()(const PageMessageArrived& f) { return session.message(f); }
        Commands operator()(const WindowExposureChanged& f) { return session.exposure(f); }
        Commands operator()(const MouseButtonPressed& f) {
            return session.window_command(window_command_for(f.button), 1.0);
        }
        Commands operator()(const ForeignFrameActed&) {
            session.foreign_frame_acted_ = true;
            return {};
        }
        Commands operator()(const NetworkChanged& f) { return session.network_changed(f); }
        Commands operator()(const PermissionRequested& f) { return session.permission(f); }
        // No page writes a file.
        Commands operator()(const DownloadAsked&) { return {command(Do::Deny)}; }
        Commands operator()(const FileChooserAsked& f) { return session.file_chooser(f); }
        Commands operator()(const OwnDialogClosed& f) { return session.dialog_closed(f); }
        Commands operator()(const AuthenticationAsked& f) { return session.authentication(f); }
        Commands operator()(const AddressDropped& f) { return session.dropped(f); }
        // What the system opens, the navigation handler hands over itself, with the client's
        // own checks; the engine's launch would bypass them.
        Commands operator()(const SchemeLaunchAsked&) { return {command(Do::Deny)}; }
        Commands operator()(const WindowClosing&) {
            session.closing_ = true;
            return {};
        }
    };
    return std::visit(Visit{*this}, fact);
}

// The game's colour from the first frame on, a sign only when the first load takes long.
Commands WindowSession::opened() {
    Commands commands;
    if (setup_.look.background) {
        Command background = command(Do::SetBackground);
        background.colour = *setup_.look.background;
        commands.push_back(background);
    }
    Command sign = command(Do::ShowProgressSign);
    sign.delay = PROGRESS_SIGN_DELAY;
    sign.size = PROGRESS_SIGN_SIZE;
    commands.push_back(sign);
    for (auto& load_command : load(setup_.window_address)) commands.push_back(load_command);
    return commands;
}

Commands WindowSession::load(const std::string& address) {
    own_loads_.insert(address);
    return {with_address(Do::Load, address)};
}

// A target the window loads itself is asked by no frame (not even by its main document, which may
// be of an opaque origin, as a refused about:srcdoc is); any other is known by the requester the
// back end names, where it has one.
Commands WindowSession::navigation(const NavigationAsked& asked) {
    NavigationRequest request = asked.request;
    // The player's act in a foreign frame, as the back end filled it or told it since.
    if (request.frame == NavigationFrame::Main) {
        request.foreign_frame_acted = request.foreign_frame_acted || foreign_frame_acted_;
    }
    if (request.kind == NavigationKind::MainFrameRequest && own_loads_.erase(request.target) > 0) {
        request.requester_origin.reset();
        request.foreign_frame_acted = false;
    }
    request.main_origin = main_origin();
    if (frames_the_local_origin_from_elsewhere(request, main_address_)) {
        return {command(Do::StopAndKeep)};
    }
    const NavigationAnswer answer = answer_navigation(request, setup_.on_navigation);
    if (answer == NavigationAnswer::Load && may_be_main_frame(request)) {
        approved_.insert(request.target);
    }
    switch (answer) {
        case NavigationAnswer::Load:
        case NavigationAnswer::LoadInFrame:
            return {command(Do::Go)};
        case NavigationAnswer::ShowInWindow: {
            Commands commands{command(Do::StopAndKeep)};
            for (auto& load_command : load(request.target)) commands.push_back(load_command);
            return commands;
        }
        case NavigationAnswer::Stop:
            break;
    }
    return {command(Do::StopAndKeep)};
}

// A main-frame document the rules did not let through is never shown; a server error that
// shows nothing gets the failure page.
Commands WindowSession::response(const ResponseArrived& arrived) {
    const bool approved = approved_.count(arrived.address) > 0;
    if (!approved) return {command(arrived.refusable ? Do::StopAndKeep : Do::Go)};
    if (!setup_.look.failure_page ||
        !is_empty_server_error(arrived.status, arrived.declared_length)) {
        return {command(Do::Go)};
    }
    LoadFailure failure = recovery_.load_failed(LoadFailureKind::ServerError,
                                                "HTTP " + std::to_string(arrived.status));
    failure.cause = LoadFailureCause::ServerError;
    failure.status = arrived.status;
    if (!arrived.refusable) return show_failure(failure, arrived.address);
    refused_ = std::move(failure);
    return {command(Do::StopAndKeep)};
}

// An engine may make about:blank the main frame's document without asking first: whether the
// page before asked for it is known once it is there.
bool WindowSession::blank_not_asked(const std::string& address) const {
    NavigationRequest blank;
    blank.kind = NavigationKind::WithoutRequest;
    blank.frame = NavigationFrame::Main;
    blank.target = address;
    blank.main_origin = main_origin();
    blank.foreign_frame_acted = foreign_frame_acted_;
    return is_blank_not_asked(blank);
}

Commands WindowSession::committed(const MainFrameCommitted& commit) {
    const bool put_back_blank = !commit.engine_error_page && blank_not_asked(commit.address);
    main_address_ = commit.address;
    approved_.clear();
    foreign_frame_acted_ = false;
    Commands commands{command(Do::HideProgressSign)};
    if (commit.engine_error_page) return commands;
    if (put_back_blank) {
        return restored(std::move(commands),
                        restore(ReplacedPage::BlankNotAsked, commit.can_go_back, commit.address));
    }
    // No hook of an engine may see about:srcdoc made the main frame's document: it is put right
    // once the engine reports it.
    if (is_never_main_document(commit.address)) {
        return restored(std::move(commands),
                        restore(ReplacedPage::SrcdocAtTop, commit.can_go_back, commit.address));
    }
    // The game's colour covers the wait for the first page only; a page that sets no background
    // of its own is then shown on white, as in any browser.
    if (recovery_.committed() == Committed::FirstPage && setup_.look.background) {
        Command background = command(Do::SetBackground);
        background.colour = PAGE_BACKGROUND;
        commands.push_back(background);
    }
    return commands;
}

Commands WindowSession::restore(ReplacedPage replaced, bool can_go_back,
                                const std::string& view_address) {
    // A page that keeps asking for it: the failure page, for the window's own address (the
    // replacing document's may be about:srcdoc, which would be put back again).
    if (auto again = recovery_.page_replaced(now_())) {
        if (!setup_.look.failure_page) return {};
        return show_failure(*again, setup_.window_address);
    }
    switch (restore_after(replaced, can_go_back)) {
        case PageRestore::GoBack:
            return {command(Do::GoBack)};
        case PageRestore::LoadWindowAddress:
            return load(setup_.window_address);
        case PageRestore::ShowFailure:
            break;
    }
    if (!setup_.look.failure_page) return {};
    // For the address that redirected: the refused target is never the window's.
    return show_failure(recovery_.load_failed(LoadFailureKind::ServerError, "redirect refused"),
                        view_address.empty() ? setup_.window_address : view_address);
}

Commands WindowSession::load_failed(const LoadFailed& failed) {
    if (failed.refused_redirect_committed) {
        Commands commands{command(Do::HideProgressSign)};
        for (auto& c :
             restore(ReplacedPage::RefusedRedirect, failed.can_go_back, failed.view_address)) {
            if (c.what != Do::HideProgressSign) commands.push_back(std::move(c));
        }
        return commands;
    }
    if (!setup_.look.failure_page || failed.address.empty()) return {command(Do::HideProgressSign)};
    if (auto refused = std::exchange(refused_, std::nullopt)) {
        return show_failure(*refused, failed.address);
    }
    if (!failed.kind) return {command(Do::HideProgressSign)};
    LoadFailure failure = recovery_.load_failed(*failed.kind, failed.detail);
    failure.cause = failed.cause;
    return show_failure(failure, failed.address);
}

Commands WindowSession::show_failure(const LoadFailure& failure, const std::string& address) {
    Command page = with_address(Do::ShowFailurePage, address);
    page.markup = setup_.look.failure_page(failure);
    if (auto identity = page_channel_key(setup_.nonces)) page.identity = std::move(*identity);
    approved_.insert(address);
    recovery_.failure_page_loading(failure);
    return {command(Do::HideProgressSign), page};
}

// The page's own process: the failure page, unless it keeps crashing. The engine starts the
// others again by itself; without its main process nothing goes on.
Commands WindowSession::process_ended(const WebProcessEnded& ended) {
    switch (ended.process) {
        case EngineProcess::Other:
            return {};
        case EngineProcess::Main: {
            Command end = command(Do::EndRun);
            end.failure = Failure{FailureKind::BrowserProcessExited};
            return {end};
        }
        case EngineProcess::Page:
            break;
    }
    const std::string detail = web_process_detail(ended.reason);
    auto failure = setup_.look.failure_page ? recovery_.crashed(detail, now_()) : std::nullopt;
    if (!failure) {
        Command end = command(Do::EndRun);
        end.failure = Failure{ended.reason, detail};
        return {end};
    }
    return show_failure(*failure,
                        ended.view_address.empty() ? setup_.window_address : ended.view_address);
}

// The window's own keys and buttons come before the page's: reload, back and zoom as on the
// shipping platform. A reload of a document not of the window's origin (about:blank, the failure
// page) loads the window's own address.
Commands WindowSession::key(const KeyPressed& pressed) {
    return window_command(window_command_for(pressed.press), pressed.zoom);
}

Commands WindowSession::window_command(WindowCommand chosen, double zoom) {
    switch (chosen) {
        case WindowCommand::None:
            return {};
        case WindowCommand::Reload:
            if (auto address = recovery_.reload_address(main_address_)) return load(*address);
            return {command(Do::Reload)};
        case WindowCommand::GoBack:
            return {command(Do::GoBack)};
        default: {
            Command zoomed = command(Do::SetZoom);
            zoomed.zoom = zoom_after(chosen, zoom);
            return {zoomed};
        }
    }
}

// The failure page's next automatic retry comes at once when the network is back.
Commands WindowSession::network_changed(const NetworkChanged& changed) {
    if (auto address = recovery_.network_changed(changed.available)) return load(*address);
    return {};
}

// No prompt: granted only to the main document, for what the game uses (answer_permission).
Commands WindowSession::permission(const PermissionRequested& asked) const {
    const Asker asker = asker_of(asked.requester_origin, main_origin());
    return {command(answer_permission(asked.kind, asker) == PermissionAnswer::Grant ? Do::Go
                                                                                    : Do::Deny)};
}

DialogLook WindowSession::dialog_look(bool file_chooser) const {
    if (file_chooser) return DialogLook{setup_.title, false, {}, {}};
    return DialogLook{setup_.title, false, DIALOG_ACCEPT, DIALOG_DISMISS};
}

// No print: its dialog is modal, holds the page and keeps the window from closing. A page that
// asks whether it may be left is left, without asking the player. The page's alert, confirm and
// prompt in a dialog of the client's own (dialog_look); frames of another origin get none; a page
// that the window lets go (it closes) gets none either.
Commands WindowSession::dialog(const DialogAsked& asked) {
    if (asked.kind == DialogKind::BeforeUnload) return {command(Do::Go)};
    if (closing_) return {command(Do::Deny)};
    const Asker asker = asked.requester_origin ? asker_of(asked.requester_origin, main_origin())
                                               : Asker::MainDocument;
    if (asked.kind == DialogKind::Print || answer_script_dialog(asker) != DialogAnswer::ShowOwn ||
        dialog_shown_) {
        return {command(Do::Deny)};
    }
    dialog_shown_ = true;
    Command shown = command(Do::ShowDialog);
    shown.dialog = dialog_look(false);
    return {shown};
}

Commands WindowSession::file_chooser(const FileChooserAsked& asked) {
    const Asker asker = asker_of(asked.requester_origin, main_origin());
    if (answer_file_chooser(asker, foreign_frame_acted_) != DialogAnswer::ShowOwn ||
        chooser_shown_) {
        return {command(Do::Deny)};
    }
    chooser_shown_ = true;
    Command shown = command(Do::ShowFileChooser);
    shown.dialog = dialog_look(true);
    return {shown};
}

Commands WindowSession::dialog_closed(const OwnDialogClosed& closed) {
    (closed.file_chooser ? chooser_shown_ : dialog_shown_) = false;
    return {};
}

Commands WindowSession::authentication(const AuthenticationAsked& asked) const {
    switch (answer_authentication(asker_of(asked.requester_origin, main_origin()))) {
        case AuthenticationAnswer::GoOnWithout:
            break;
    }
    return {command(Do::GoOnWithoutCredentials)};
}

// What the engine would run in the page unasked never reaches it; any other address meets the
// navigation rules when the engine navigates to it.
Commands WindowSession::dropped(const AddressDropped& dropped) const {
    return {
        command(answer_dropped_address(dropped.address) == DropAnswer::Refuse ? Do::Deny : Do::Go)};
}

// The failure page stands in for the failed address but speaks for none; a document of an
// opaque origin, or one the engine names no address for, speaks for none either.
Commands WindowSession::message(const PageMessageArrived& arrived) const {
    if (arrived.malformed || arrived.size > MAX_PAGE_MESSAGE_BYTES) {
        Command reply = command(Do::Reply);
        reply.text =
            page_call_reply_text(Failure{arrived.malformed ? std::string(MALFORMED_PAGE_MESSAGE)
                                                           : oversized_page_message_error()});
        return {reply};
    }
    const bool no_origin = arrived.document.opaque_origin || arrived.document.address.empty() ||
                           recovery_.showing_failure();
    Command call = command(Do::CallPage);
    call.call = PageCallRequest{page_caller(setup_.label, setup_.label,
                                            {arrived.document.address, no_origin}, local_origin()),
                                std::string(arrived.text)};
    return {call};
}

// Out of sight, the view rests as it does minimised; it wakes when any of it may be seen again.
Commands WindowSession::exposure(const WindowExposureChanged& changed) {
    const std::optional<ViewActivity> told = visibility_.changed(changed);
    if (!told) return {};
    return {command(told->visible ? Do::WakeView : Do::RestView)};
}

Commands answer_without_window(const Fact& fact) {
    const bool navigation = std::holds_alternative<NavigationAsked>(fact) ||
                            std::holds_alternative<ResponseArrived>(fact);
    return {command(navigation ? Do::StopAndKeep : Do::Deny)};
}

std::string web_process_detail(FailureKind reason) {
    switch (reason) {
        case FailureKind::WebProcessCrashed:
            return "web process crashed";
        case FailureKind::WebProcessOutOfMemory:
            return "web process exceeded its memory limit";
        case FailureKind::WebProcessTerminated:
            return "web process terminated";
        default:
            return "web process ended";
    }
}

std::string untrusted_certificate_detail(const CertificateProblems& problems) {
    std::string detail = "TLS certificate not trusted";
    if (problems.unknown_authority) detail += " (unknown authority)";
    if (problems.wrong_host) detail += " (wrong host name)";
    if (problems.expired) detail += " (expired)";
    if (problems.revoked) detail += " (revoked)";
    return detail;
}

}  // namespace shell
