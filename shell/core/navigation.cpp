// Putting navigation targets to a window's handler.
#include "shell/navigation.h"

#include <array>
#include <string>

#include "shell/assets.h"

namespace shell {

namespace {

// A document of about:srcdoc exists only inside a frame.
constexpr std::string_view SRCDOC = "about:srcdoc";
constexpr std::string_view BLANK = "about:blank";

std::string scheme_of(std::string_view target) {
    auto url = weburl::parse(target);
    return url ? url->scheme : std::string();
}

bool is_http_family(std::string_view target) {
    const std::string scheme = scheme_of(target);
    return scheme == "http" || scheme == "https";
}

// What the system opens for the player, wherever the page asks for it.
bool is_system_handed(std::string_view target) {
    const std::string scheme = scheme_of(target);
    return scheme == "mailto" || scheme == "tel";
}

// What a frame may show: web documents, the client's own (where its page may frame them), and
// the documents the engine makes without a request. Every other scheme would reach the system's
// handlers (search-ms:, ms-settings:, file:, registered programs) or a local file.
bool may_be_a_frames(std::string_view target) {
    const std::string scheme = scheme_of(target);
    return scheme == "http" || scheme == "https" || scheme == LOCAL_SCHEME;
}

bool may_be_shown_in_a_frame(std::string_view target) {
    auto url = weburl::parse(target);
    if (!url) return false;
    if (url->scheme == "data" || url->scheme == "blob") return true;
    return url->scheme == "about" && (url->pathname() == "blank" || url->pathname() == "srcdoc");
}

NavigationAnswer ask(const NavigationHandler& handler, std::string_view target,
                     NavigationAnswer allowed = NavigationAnswer::Load) {
    return decide_navigation(handler, target) ? allowed : NavigationAnswer::Stop;
}

// A redirect may only lead to another web address: one to file: (or any other local scheme)
// would be followed by the engine before any policy could stop it. The main frame's redirect to
// mailto: or tel: gets the same answer as a link there (the engine reports it before following
// it). A redirect whose frame the engine does not name (it names it only for secure targets)
// cannot be placed: refused.
NavigationAnswer answer_redirect(const NavigationRequest& request,
                                 const NavigationHandler& handler) {
    if (request.frame == NavigationFrame::Main && is_system_handed(request.target)) {
        return ask(handler, request.target);
    }
    if (!is_http_family(request.target)) return NavigationAnswer::Stop;
    switch (request.frame) {
        case NavigationFrame::Main:
            return ask(handler, request.target);
        case NavigationFrame::Sub:
            return NavigationAnswer::Load;
        case NavigationFrame::Unknown:
            break;
    }
    return NavigationAnswer::Stop;
}

// A frame of another origin that the player once clicked may navigate the main frame, and the
// engine does not say who asks: such a request may not take the window off its document's
// origin, so that it reaches neither the system's handlers nor another site. The requester is
// known by its referrer when the engine sends one; without one (mailto:, tel:, a referrer policy
// that sends none) any frame of another origin that the player acted in may have asked.
bool may_be_a_foreign_frames(const NavigationRequest& request) {
    if (request.requester_origin)
        return !request.requester_origin->same_origin(*request.main_origin);
    return request.foreign_frame_acted;
}

NavigationAnswer answer_main_frame_request(const NavigationRequest& request,
                                           const NavigationHandler& handler) {
    if (request.target == SRCDOC) return NavigationAnswer::Stop;
    if (request.main_origin && may_be_a_foreign_frames(request)) {
        if (!document_origin(request.target).same_origin(*request.main_origin)) {
            return NavigationAnswer::Stop;
        }
    }
    return ask(handler, request.target);
}

// A page may not open a second window: the target is shown in this one when the policy allows
// it, and only when the request comes from a document of the main document's origin (a frame of
// that origin could navigate the main frame anyway). An opaque origin is nobody's.
NavigationAnswer answer_open_window(const NavigationRequest& request,
                                    const NavigationHandler& handler) {
    if (!request.main_origin || !request.requester_origin ||
        !request.requester_origin->same_origin(*request.main_origin)) {
        return NavigationAnswer::Stop;
    }
    return ask(handler, request.target, NavigationAnswer::ShowInWindow);
}

// Such a target never meets the main-frame hook: where the frame is unknown it gets the policy
// as if the main frame asked, so a frame cannot show it unless the policy allows it.
NavigationAnswer answer_without_request(const NavigationRequest& request,
                                        const NavigationHandler& handler) {
    if (request.frame == NavigationFrame::Sub) {
        return may_be_shown_in_a_frame(request.target) ? NavigationAnswer::Load
                                                       : NavigationAnswer::Stop;
    }
    if (request.frame == NavigationFrame::Main && is_blank_not_asked(request)) {
        return NavigationAnswer::Stop;
    }
    if (request.target == SRCDOC) {
        return request.frame == NavigationFrame::Main ? NavigationAnswer::Stop
                                                      : NavigationAnswer::LoadInFrame;
    }
    return ask(handler, request.target);
}

}  // namespace

NavigationAnswer answer_navigation(const NavigationRequest& request,
                                   const NavigationHandler& handler) {
    switch (request.kind) {
        case NavigationKind::MainFrameRequest:
            return answer_main_frame_request(request, handler);
        case NavigationKind::Redirect:
            return answer_redirect(request, handler);
        case NavigationKind::OpenWindow:
            return answer_open_window(request, handler);
        case NavigationKind::WithoutRequest:
            return answer_without_request(request, handler);
        case NavigationKind::SubFrame:
            break;
    }
    // A request of a frame the engine does not name may be the main frame's, which its own hook
    // decides before it leaves.
    if (request.frame != NavigationFrame::Sub) return NavigationAnswer::Load;
    return may_be_a_frames(request.target) ? NavigationAnswer::Load : NavigationAnswer::Stop;
}

bool shown_without_request(std::string_view target) {
    static constexpr std::array<std::string_view, 4> schemes{"about", "data", "blob", "javascript"};
    const std::string scheme = scheme_of(target);
    for (auto name : schemes) {
        if (scheme == name) return true;
    }
    return false;
}

PageRestore restore_after(ReplacedPage replaced, bool can_go_back) {
    if (can_go_back) return PageRestore::GoBack;
    return replaced == ReplacedPage::RefusedRedirect ? PageRestore::ShowFailure
                                                     : PageRestore::LoadWindowAddress;
}

bool is_blank_not_asked(const NavigationRequest& request) {
    return request.target == BLANK && request.main_origin && may_be_a_foreign_frames(request);
}

bool is_never_main_document(std::string_view address) {
    auto url = weburl::parse(address);
    return url && url->scheme == "about" && url->pathname() == "srcdoc";
}

bool decide_navigation(const NavigationHandler& handler, std::string_view target) {
    auto url = weburl::parse(target);
    if (!url) return false;
    return !handler || handler(*url);
}

}  // namespace shell
