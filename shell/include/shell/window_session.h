#pragma once
// One window's decisions around its page, for every back end: the back end turns what its engine
// reports into facts, hands each to the session and carries out the commands it answers. The
// session keeps what the window has shown (its main document, the failure page, the retries, the
// targets let through), so that no back end keeps a rule, a wording, a limit or a timing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/assets.h"
#include "shell/context.h"
#include "shell/frame_requests.h"
#include "shell/keys.h"
#include "shell/load_failure.h"
#include "shell/navigation.h"
#include "shell/page_call.h"
#include "shell/result.h"
#include "shell/view_visibility.h"

namespace shell {

// The look every window shares: the sign that a first load takes long comes only after this
// delay (a quick load shows none), this many logical pixels wide, in the middle of the window.
inline constexpr std::chrono::milliseconds PROGRESS_SIGN_DELAY{700};
inline constexpr int PROGRESS_SIGN_SIZE = 28;
// Its ink: pale on the game's dark colour, this colour at this opacity (percent) over the window's.
inline constexpr Rgb PROGRESS_SIGN_INK{255, 255, 255};
inline constexpr int PROGRESS_SIGN_INK_OPACITY_PERCENT = 55;
// The web's default under pages that set no background, once the window's first page is shown.
inline constexpr Rgb PAGE_BACKGROUND{255, 255, 255};

// What the window is built with; the handler and the look outlive the session.
struct SessionSetup {
    std::string label;
    std::string title;
    std::string window_address;  // the window's own address: the first load and every retry
    NavigationHandler on_navigation;
    WindowLook look;
    // Draws each failure page's identity, by which a back end whose engine names the page by
    // its text tells it apart from a page's own document.
    NonceSource nonces = system_nonce_source();
};

// --- Facts: what the engine reported, as the back end knows it natively.

// The window opens: its first load is to start.
struct WindowOpened {};

// A navigation was asked for (the record as the back end fills it; the session adds the main
// document's origin). `navigation` is the engine's id of it where it has one (0: none).
struct NavigationAsked {
    NavigationRequest request;
    std::uint64_t navigation = 0;
};

// A response for the main frame's document arrived. `refusable`: the engine waits for an answer
// before showing it (otherwise the failure page replaces it at once where it shows nothing).
struct ResponseArrived {
    std::string address;
    int status = 0;
    std::optional<std::uint64_t> declared_length;
    bool refusable = true;
};

// The main frame committed a document at `address`; `engine_error_page`: the engine's own page
// for a failure it reports next.
struct MainFrameCommitted {
    std::string address;
    bool can_go_back = false;
    bool engine_error_page = false;
};

// A main-frame load failed. `kind` none: the engine stopped it for the client (a refused
// navigation or response, a newer load), which is no failure of the page.
struct LoadFailed {
    std::optional<LoadFailureKind> kind;
    LoadFailureCause cause = LoadFailureCause::Other;  // where the engine's reason is one of them
    std::string detail;
    std::string address;       // the address that failed, as the engine reports it
    std::string view_address;  // the address the view shows
    // The engine refused a main-frame redirect below every hook, once it had committed an empty
    // document in the page's place.
    bool refused_redirect_committed = false;
    bool can_go_back = false;
};

// Which of the engine's processes ended: the page's own, the engine's main one, or another one
// (a frame's, the GPU's, a helper) that the engine starts again by itself.
enum class EngineProcess { Page, Main, Other };

// A process of the engine ended. `view_address`: the address the view shows (empty: none).
struct WebProcessEnded {
    EngineProcess process = EngineProcess::Page;
    FailureKind reason = FailureKind::WebProcessStopped;
    std::string view_address;
};

// A key reached the window before its page; `zoom` is the page's zoom factor now.
struct KeyPressed {
    KeyPress press;
    double zoom = 1.0;
};

// One of the mouse's buttons was pressed in the view, before the page sees it.
struct MouseButtonPressed {
    MouseButton button = MouseButton::Other;
};

// The player clicked or pressed a key in a frame of another origin than the main document's (or
// in a frame inside one), as the engine tells: that frame may navigate the main frame from then
// on, until the next main document.
struct ForeignFrameActed {};

// The player closes the window: the page is let go (its beforeunload handlers run) and asks the
// player nothing more.
struct WindowClosing {};

// The system reports whether the network is available (also once when the window opens).
struct NetworkChanged {
    bool available = true;
};

// A permission asked without a prompt; `requester_origin`: the asking document's, empty where the
// engine does not say (answered as a frame of another origin).
struct PermissionRequested {
    PermissionKind kind = PermissionKind::Other;
    std::optional<weburl::Origin> requester_origin;
};

enum class DialogKind { Alert, Confirm, Prompt, BeforeUnload, Print };

// A page asked for a dialog; `requester_origin`: the asking document's, where the engine names
// it. Where it does not, only the main document's dialogs reach the window (the others were
// answered before any of the page's scripts ran).
struct DialogAsked {
    DialogKind kind = DialogKind::Alert;
    std::optional<weburl::Origin> requester_origin = std::nullopt;
};

// A document asked for a file chooser; `requester_origin`: the asking document's, empty where the
// engine does not say.
struct FileChooserAsked {
    std::optional<weburl::Origin> requester_origin;
};

// The client's own dialog (or its file chooser) that the session asked for is gone: answered,
// dismissed, or never made.
struct OwnDialogClosed {
    bool file_chooser = false;
};

// A server asked for HTTP authentication of a document's load; `requester_origin` as above.
struct AuthenticationAsked {
    std::optional<weburl::Origin> requester_origin;
};

// Another program dropped an address on the view (each of a list, a text's first line), before
// the engine gets it.
struct AddressDropped {
    std::string address;
};

struct DownloadAsked {
    std::string address;
};

// The engine is about to hand `address` to the system's handler of its scheme by itself (with a
// prompt of its own), after a navigation the rules let through or never saw.
struct SchemeLaunchAsked {
    std::string address;
};

// A page sent a message: the sending document as the engine knows it, and the text (both held by
// the back end while the session handles the fact). `malformed`: the transport's message is not
// of the form its page side sends.
struct PageMessageArrived {
    CallingDocument document;
    std::string_view text;
    std::size_t size = 0;  // of the text as the engine holds it, before any conversion
    bool malformed = false;
};

using Fact =
    std::variant<WindowOpened, NavigationAsked, ResponseArrived, MainFrameCommitted, LoadFailed,
                 WebProcessEnded, KeyPressed, PermissionRequested, DialogAsked, DownloadAsked,
                 PageMessageArrived, WindowExposureChanged, MouseButtonPressed, ForeignFrameActed,
                 NetworkChanged, FileChooserAsked, OwnDialogClosed, AuthenticationAsked,
                 AddressDropped, SchemeLaunchAsked, WindowClosing>;

// --- Commands: what the back end does, in this order.

// What the client's own dialog or file chooser is: titled as the window (an engine's names the
// page's address, which a frame could borrow), not modal (the window keeps its input and its
// close, which takes the dialog with it), its buttons in the client's words (none: a chooser's
// own, which name what it does in the desktop's language).
struct DialogLook {
    std::string title;
    bool modal = false;
    std::string accept;
    std::string dismiss;
};

enum class Do {
    Go,                // let the engine go on with what it asked about (a page that asks: it goes)
    StopAndKeep,       // refuse it before anything leaves; the page stays as it is
    Load,              // load `address` in this window (the window's own load)
    Reload,            // the engine loads its page again
    GoBack,            // the page before, through the ordinary navigation path
    ShowFailurePage,   // `markup` in place of the page, for `address` where the engine can
    SetBackground,     // the view's colour under the page: `colour`
    ShowProgressSign,  // after `delay`, `size` logical pixels, until the first commit or failure
    HideProgressSign,
    SetZoom,          // the page's zoom factor: `zoom`
    EndRun,           // the run ends with `failure`
    Deny,             // a permission, a download, a print, a dialog nobody sees, a dropped address
    ShowDialog,       // the client's own dialog, as `dialog` says; OwnDialogClosed once it is gone
    ShowFileChooser,  // the client's own chooser, as `dialog` says; OwnDialogClosed too
    GoOnWithoutCredentials,  // the load goes on unauthenticated: the server's refusal shows
    CallPage,                // hand `call` to the page-call router; its reply goes to the sender
    Reply,                   // answer the message at once with `text`
    // Out of the player's sight: the engine stops painting, the page reads "hidden", and the
    // engine keeps as little memory as it can; until WakeView.
    RestView,
    WakeView,
};

struct Command {
    Do what = Do::Go;
    std::string address;
    std::string markup;
    std::string identity;  // of a failure page: unknown to every page (empty: none drawn)
    DialogLook dialog;
    std::string text;
    Rgb colour;
    double zoom = 1.0;
    std::chrono::milliseconds delay{0};
    int size = 0;
    std::optional<Failure> failure;
    std::optional<PageCallRequest> call;
};

using Commands = std::vector<Command>;

class WindowSession {
  public:
    using Clock = LoadRecovery::Clock;

    explicit WindowSession(SessionSetup setup,
                           std::function<Clock::time_point()> now = &Clock::now);

    Commands handle(const Fact& fact);

    // What the back end may need to know between facts.
    const std::string& main_address() const { return main_address_; }
    bool showing_failure() const { return recovery_.showing_failure(); }
    // The origin of the main document, none before the first one.
    std::optional<weburl::Origin> main_origin() const;

  private:
    Commands opened();
    Commands navigation(const NavigationAsked& asked);
    Commands response(const ResponseArrived& arrived);
    Commands committed(const MainFrameCommitted& commit);
    Commands load_failed(const LoadFailed& failed);
    Commands process_ended(const WebProcessEnded& ended);
    Commands key(const KeyPressed& pressed);
    Commands window_command(WindowCommand command, double zoom);
    Commands network_changed(const NetworkChanged& changed);
    Commands dialog(const DialogAsked& asked);
    Commands file_chooser(const FileChooserAsked& asked);
    Commands dialog_closed(const OwnDialogClosed& closed);
    Commands authentication(const AuthenticationAsked& asked) const;
    Commands dropped(const AddressDropped& dropped) const;
    DialogLook dialog_look(bool file_chooser) const;
    Commands permission(const PermissionRequested& asked) const;
    Commands message(const PageMessageArrived& arrived) const;
    Commands exposure(const WindowExposureChanged& changed);

    Commands load(const std::string& address);
    Commands show_failure(const LoadFailure& failure, const std::string& address);
    Commands restore(ReplacedPage replaced, bool can_go_back, const std::string& view_address);
    bool blank_not_asked(const std::string& address) const;

    SessionSetup setup_;
    std::function<Clock::time_point()> now_;
    LoadRecovery recovery_;
    std::string main_address_;            // the main frame's document, "" before the first
    std::set<std::string> approved_;      // main-frame targets let through since the last commit
    std::set<std::string> own_loads_;     // targets the window loads itself, until asked for
    std::optional<LoadFailure> refused_;  // a refused response, shown when its load reports it
    ViewVisibility visibility_;
    bool foreign_frame_acted_ = false;  // since the main document was made
    // One dialog and one chooser at a time: another asked meanwhile is answered as dismissed.
    bool dialog_shown_ = false;
    bool chooser_shown_ = false;
    bool closing_ = false;  // the window lets its page go
};

// What a page that no window of the client shows (one that went, or one it never made) gets for
// what it asks: it goes nowhere and is given nothing.
Commands answer_without_window(const Fact& fact);

// The neutral detail of a web process that ended, by the platform's kind of it.
std::string web_process_detail(FailureKind reason);

// What a certificate the engine does not trust has against it, as the detail names it.
struct CertificateProblems {
    bool unknown_authority = false;
    bool wrong_host = false;
    bool expired = false;
    bool revoked = false;
};
std::string untrusted_certificate_detail(const CertificateProblems& problems);

}  // namespace shell
