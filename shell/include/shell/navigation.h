#pragma once
// Navigation decisions: what a window's navigation handler sees, and how a back end asks it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "weburl/origin.h"
#include "weburl/url.h"

namespace shell {

// Called on the main thread before a top-level navigation of the window starts (new document,
// redirect, or a request to open a new window): true lets it go on, false stops it.
using NavigationHandler = std::function<bool(const weburl::Url&)>;

// The target as text (as the web engine reports it) put to the handler. A target that does not
// parse is refused without asking; no handler allows everything.
bool decide_navigation(const NavigationHandler& handler, std::string_view target);

// A navigation request as a back end sees it, and what the back end does with it.
enum class NavigationKind {
    MainFrameRequest,  // a new request of the main frame (link, script, form, reload)
    Redirect,          // a server redirect of a request, in the frame of `frame`
    OpenWindow,        // a request to open a window (target="_blank", window.open)
    WithoutRequest,    // a target the engine shows without a request (about:, data:, blob:, ...)
    SubFrame,          // a new request of an inline frame, or of a frame the engine does not name
};

// Which frame navigates, where the engine tells.
enum class NavigationFrame { Main, Sub, Unknown };

struct NavigationRequest {
    NavigationKind kind = NavigationKind::MainFrameRequest;
    std::string target;  // as the engine reports it
    NavigationFrame frame = NavigationFrame::Unknown;
    // The requesting document's origin; none when the engine does not say.
    std::optional<weburl::Origin> requester_origin;
    // The origin of the window's current main-frame document; none before the first one.
    std::optional<weburl::Origin> main_origin;
    // For a main-frame request: whether a document of another origin than the main document's
    // has had the player's click or key press since that document was made. The engine lets a
    // frame of another origin navigate the main frame only then, and from then on at any time.
    bool foreign_frame_acted = false;
};

enum class NavigationAnswer {
    Load,          // let the engine go on
    LoadInFrame,   // let it go on in a frame; as the main frame's document it is refused
    Stop,          // stop it before its request leaves, and keep the page as it is
    ShowInWindow,  // never a new window: load the target in this window instead
};

// What the back end does with `request`; asks `handler` (decide_navigation) where the window's
// policy decides.
NavigationAnswer answer_navigation(const NavigationRequest& request,
                                   const NavigationHandler& handler);

// Whether the engine shows `target` without a request, so that no request of it ever meets a
// back end's main-frame hook: about:, data:, blob: and javascript: addresses (WebKit runs the
// last in their document without asking for any decision).
bool shown_without_request(std::string_view target);

// A main-frame document that the engine made before any hook could refuse it, so that the
// window's page is already gone when the back end learns of it.
enum class ReplacedPage {
    SrcdocAtTop,      // about:srcdoc became the main frame's document (it is only ever a frame's)
    RefusedRedirect,  // the engine refused a redirect of the main frame once it had replaced the
                      // page (with an empty document for the address that redirected)
    BlankNotAsked,    // about:blank became the main frame's document without the page asking
};

// How the window gets a page of its own back.
enum class PageRestore {
    GoBack,             // the page before, through the ordinary navigation path
    LoadWindowAddress,  // the window's own address
    ShowFailure,        // the failure page, which retries with a growing delay
};

// Without a page before, a refused redirect gets the failure page: its address may be the
// window's own, which would redirect again at once.
PageRestore restore_after(ReplacedPage replaced, bool can_go_back);

// Whether a top-level about:blank (`request`: its target, requester and main origin as the
// engine tells) comes from somebody else than the main document: a requester of another origin,
// or none known while a frame of another origin has had the player's act. Such a navigation is
// refused where the engine asks first, and the page is put back where it did not ask.
bool is_blank_not_asked(const NavigationRequest& request);

// Whether the engine's address of a main-frame document names one that is never the window's
// document: about:srcdoc, whatever its query or fragment.
bool is_never_main_document(std::string_view address);

}  // namespace shell
