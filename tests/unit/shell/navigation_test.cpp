#include "shell/navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/assets.h"

namespace shell {
namespace {

// "" for an origin the engine does not name; a serialized origin otherwise.
std::optional<weburl::Origin> origin(std::string_view serialized) {
    if (serialized.empty()) return std::nullopt;
    return weburl::parse_origin(serialized);
}

TEST(DecideNavigation, PutsParsedTargetsToTheHandler) {
    std::vector<std::string> seen;
    NavigationHandler handler = [&](const weburl::Url& url) {
        seen.push_back(url.serialize());
        return url.scheme == "https";
    };
    EXPECT_TRUE(decide_navigation(handler, "HTTPS://Example.COM/a"));
    EXPECT_FALSE(decide_navigation(handler, "http://example.com/"));
    EXPECT_EQ(seen, (std::vector<std::string>{"https://example.com/a", "http://example.com/"}));
}

TEST(DecideNavigation, RefusesWhatDoesNotParseWithoutAsking) {
    int calls = 0;
    NavigationHandler handler = [&](const weburl::Url&) { return ++calls, true; };
    for (const char* target : {"", "not a url", "https://exa mple.com/", "http://[::1/"}) {
        EXPECT_FALSE(decide_navigation(handler, target)) << target;
    }
    EXPECT_EQ(calls, 0);
}

TEST(DecideNavigation, NoHandlerAllows) {
    EXPECT_TRUE(decide_navigation(NavigationHandler{}, "https://example.com/"));
    EXPECT_FALSE(decide_navigation(NavigationHandler{}, "::"));
}

// A handler that allows https on one host and about:blank, and records what it was asked.
struct RecordingHandler {
    std::vector<std::string> asked;
    NavigationHandler handler() {
        return [this](const weburl::Url& url) {
            asked.push_back(url.serialize());
            return (url.scheme == "https" && url.host && *url.host == "game.example") ||
                   url.serialize() == "about:blank";
        };
    }
};

TEST(AnswerNavigation, TableOfCases) {
    using K = NavigationKind;
    using F = NavigationFrame;
    using A = NavigationAnswer;
    const std::string game = "https://game.example";
    struct Case {
        K kind;
        const char* target;
        F frame;
        std::string requester;
        A answer;
        bool asks;
    };
    const Case cases[] = {
        // A new main-frame request gets the policy; about:srcdoc is only ever a frame's.
        {K::MainFrameRequest, "https://game.example/a", F::Main, "", A::Load, true},
        {K::MainFrameRequest, "https://other.example/", F::Main, "", A::Stop, true},
        {K::MainFrameRequest, "about:srcdoc", F::Main, "", A::Stop, false},
        {K::MainFrameRequest, "not a url", F::Main, "", A::Stop, false},
        // Redirects: to web addresses only, in every frame; the main frame's get the policy; a
        // frame the engine does not name cannot be placed.
        {K::Redirect, "https://game.example/b", F::Main, "", A::Load, true},
        {K::Redirect, "https://other.example/", F::Main, "", A::Stop, true},
        {K::Redirect, "https://other.example/", F::Sub, "", A::Load, false},
        {K::Redirect, "http://other.example/", F::Sub, "", A::Load, false},
        {K::Redirect, "https://game.example/", F::Unknown, "", A::Stop, false},
        {K::Redirect, "file:///etc/hostname", F::Main, "", A::Stop, false},
        {K::Redirect, "file:///etc/hostname", F::Sub, "", A::Stop, false},
        {K::Redirect, "FILE:///etc/hostname", F::Unknown, "", A::Stop, false},
        {K::Redirect, "data:text/html,x", F::Main, "", A::Stop, false},
        {K::Redirect, "about:blank", F::Main, "", A::Stop, false},
        {K::Redirect, "mailto:a@example.com", F::Sub, "", A::Stop, false},
        // The main frame's redirect to what the system opens: asked as a link there would be.
        {K::Redirect, "mailto:a@example.com", F::Main, "", A::Stop, true},
        {K::Redirect, "tel:+33123456789", F::Main, "", A::Stop, true},
        {K::Redirect, "tel:+33123456789", F::Unknown, "", A::Stop, false},
        {K::Redirect, "ms-settings:privacy", F::Main, "", A::Stop, false},
        {K::Redirect, "ostrelia://localhost/", F::Sub, "", A::Stop, false},
        // A new window: only for the main document's own origin, shown in this window.
        {K::OpenWindow, "https://game.example/p", F::Unknown, game, A::ShowInWindow, true},
        {K::OpenWindow, "https://other.example/", F::Unknown, game, A::Stop, true},
        {K::OpenWindow, "https://game.example/p", F::Unknown, "https://other.example", A::Stop,
         false},
        {K::OpenWindow, "https://game.example/p", F::Unknown, "null", A::Stop, false},
        {K::OpenWindow, "https://game.example/p", F::Unknown, "", A::Stop, false},
        // Shown without a request: the policy as if the main frame asked, unless the frame is
        // known to be another; about:srcdoc only where it may be a frame's.
        {K::WithoutRequest, "about:blank", F::Unknown, "", A::Load, true},
        {K::WithoutRequest, "data:text/html,x", F::Unknown, "", A::Stop, true},
        {K::WithoutRequest, "data:text/html,x", F::Sub, "", A::Load, false},
        {K::WithoutRequest, "blob:https://game.example/1", F::Sub, "", A::Load, false},
        {K::WithoutRequest, "about:blank", F::Sub, "", A::Load, false},
        {K::WithoutRequest, "about:srcdoc", F::Sub, "", A::Load, false},
        {K::WithoutRequest, "about:settings", F::Sub, "", A::Stop, false},
        {K::WithoutRequest, "javascript:alert(1)", F::Sub, "", A::Stop, false},
        {K::WithoutRequest, "about:srcdoc", F::Unknown, "", A::LoadInFrame, false},
        {K::WithoutRequest, "about:srcdoc", F::Main, "", A::Stop, false},
        // Frames load web documents and the client's own as their page asks, and nothing else:
        // no frame reaches the system's handlers or a local file.
        {K::SubFrame, "https://other.example/", F::Unknown, "", A::Load, false},
        {K::SubFrame, "http://other.example/", F::Sub, "", A::Load, false},
        {K::SubFrame, "ostrelia://localhost/", F::Sub, "", A::Load, false},
        {K::SubFrame, "mailto:a@example.com", F::Sub, "", A::Stop, false},
        {K::SubFrame, "tel:+33123456789", F::Sub, "", A::Stop, false},
        {K::SubFrame, "search-ms:query=x&crumb=location:\\\\evil.example\\share", F::Sub, "",
         A::Stop, false},
        {K::SubFrame, "ms-settings:privacy", F::Sub, "", A::Stop, false},
        {K::SubFrame, "file:///C:/Windows/win.ini", F::Sub, "", A::Stop, false},
        {K::SubFrame, "registered-app:open", F::Sub, "", A::Stop, false},
        // A frame the engine does not name may be the main frame, whose own hook decides.
        {K::SubFrame, "mailto:a@example.com", F::Unknown, "", A::Load, false},
    };
    for (const auto& c : cases) {
        RecordingHandler recorder;
        NavigationRequest request;
        request.kind = c.kind;
        request.target = c.target;
        request.frame = c.frame;
        request.requester_origin = origin(c.requester);
        request.main_origin = origin(game);
        EXPECT_EQ(answer_navigation(request, recorder.handler()), c.answer)
            << static_cast<int>(c.kind) << " " << c.target;
        EXPECT_EQ(!recorder.asked.empty(), c.asks) << static_cast<int>(c.kind) << " " << c.target;
    }
}

// A frame of another origin that the player clicked may navigate the main frame: known by its
// referrer, or possible whenever such a frame was acted in and the request names no referrer.
TEST(AnswerNavigation, AMainFrameRequestThatAForeignFrameMayHaveMadeStaysOnTheOrigin) {
    const std::string game = "https://game.example";
    struct Case {
        const char* target;
        std::string requester;
        bool foreign_acted;
        NavigationAnswer answer;
        bool asks;
    };
    const Case cases[] = {
        {"https://other.example/", "https://other.example", false, NavigationAnswer::Stop, false},
        {"https://other.example/", "null", false, NavigationAnswer::Stop, false},
        {"https://other.example/", "", true, NavigationAnswer::Stop, false},
        {"mailto:a@example.com", "", true, NavigationAnswer::Stop, false},
        {"https://game.example:8443/", "", true, NavigationAnswer::Stop, false},
        // Back on the main document's origin the policy decides, whoever asks.
        {"https://game.example/a", "https://other.example", true, NavigationAnswer::Load, true},
        {"https://game.example/a", "", true, NavigationAnswer::Load, true},
        // The main document's own requests, and any before a foreign frame was acted in.
        {"https://other.example/", game, true, NavigationAnswer::Stop, true},
        {"mailto:a@example.com", "", false, NavigationAnswer::Stop, true},
    };
    for (const auto& c : cases) {
        RecordingHandler recorder;
        NavigationRequest request;
        request.kind = NavigationKind::MainFrameRequest;
        request.target = c.target;
        request.frame = NavigationFrame::Main;
        request.requester_origin = origin(c.requester);
        request.main_origin = origin(game);
        request.foreign_frame_acted = c.foreign_acted;
        EXPECT_EQ(answer_navigation(request, recorder.handler()), c.answer)
            << c.target << " " << c.requester << " " << c.foreign_acted;
        EXPECT_EQ(!recorder.asked.empty(), c.asks)
            << c.target << " " << c.requester << " " << c.foreign_acted;
    }
    // The window's first document has no origin to keep.
    NavigationRequest first;
    first.target = "https://game.example/";
    first.foreign_frame_acted = true;
    first.requester_origin = origin("https://other.example");
    EXPECT_EQ(answer_navigation(first, NavigationHandler{}), NavigationAnswer::Load);
}

TEST(AnswerNavigation, NoNewWindowBeforeTheFirstDocumentOrFromAnOpaqueOne) {
    NavigationRequest request;
    request.kind = NavigationKind::OpenWindow;
    request.target = "https://game.example/";
    for (const char* main : {"", "null"}) {
        request.main_origin = origin(main);
        request.requester_origin = origin(main);
        EXPECT_EQ(answer_navigation(request, NavigationHandler{}), NavigationAnswer::Stop) << main;
    }
}

// Two opaque documents are not of one origin: from an opaque main document, a request of an
// opaque requester is a foreign frame's, which may not leave the (opaque) origin.
TEST(AnswerNavigation, AnOpaqueRequesterIsForeignEvenToAnOpaqueMainDocument) {
    RecordingHandler recorder;
    NavigationRequest request;
    request.target = "https://game.example/";
    request.frame = NavigationFrame::Main;
    request.main_origin = weburl::Origin::opaque();
    request.requester_origin = weburl::Origin::opaque();
    EXPECT_EQ(answer_navigation(request, recorder.handler()), NavigationAnswer::Stop);
    EXPECT_TRUE(recorder.asked.empty());
}

// The local origin is a tuple of its own: its pages navigate among themselves and to the game.
TEST(AnswerNavigation, TheLocalPagesAreOneOrigin) {
    RecordingHandler recorder;
    NavigationRequest request;
    request.target = "https://game.example/";
    request.frame = NavigationFrame::Main;
    request.main_origin = document_origin("ostrelia://localhost/index.html");
    request.requester_origin = document_origin("ostrelia://localhost/");
    EXPECT_EQ(answer_navigation(request, recorder.handler()), NavigationAnswer::Load);
    EXPECT_FALSE(recorder.asked.empty());
    EXPECT_EQ(document_origin("ostrelia://localhost/a").serialize(), "ostrelia://localhost");
    EXPECT_TRUE(document_origin("ostrelia://localhost:1/").port() == 1);
    EXPECT_TRUE(document_origin("not a url").is_opaque());
}

TEST(ShownWithoutRequest, BySchemeOnly) {
    for (const char* target : {"about:blank", "about:srcdoc", "data:,x", "DATA:,x",
                               "blob:https://game.example/1", "javascript:void(0)"}) {
        EXPECT_TRUE(shown_without_request(target)) << target;
    }
    for (const char* target : {"https://game.example/", "file:///x", "mailto:a@b", "", "::"}) {
        EXPECT_FALSE(shown_without_request(target)) << target;
    }
}

TEST(RestoreAfter, ThePageBeforeElseTheWindowsAddressOrTheFailurePage) {
    struct Case {
        ReplacedPage replaced;
        bool can_go_back;
        PageRestore restore;
    };
    for (const Case& c :
         {Case{ReplacedPage::SrcdocAtTop, true, PageRestore::GoBack},
          Case{ReplacedPage::SrcdocAtTop, false, PageRestore::LoadWindowAddress},
          Case{ReplacedPage::RefusedRedirect, true, PageRestore::GoBack},
          Case{ReplacedPage::RefusedRedirect, false, PageRestore::ShowFailure},
          Case{ReplacedPage::BlankNotAsked, true, PageRestore::GoBack},
          Case{ReplacedPage::BlankNotAsked, false, PageRestore::LoadWindowAddress}}) {
        EXPECT_EQ(restore_after(c.replaced, c.can_go_back), c.restore)
            << static_cast<int>(c.replaced) << " " << c.can_go_back;
    }
}

TEST(BlankNotAsked, OnlyAboutBlankAtTheTopThatAnotherOriginMayHaveAskedFor) {
    constexpr char GAME[] = "https://game.example";
    struct Case {
        const char* name;
        const char* target;
        const char* requester;
        const char* main_origin;
        bool foreign_frame_acted;
        bool not_asked;
    } const cases[] = {
        {"no requester known, a foreign frame acted", "about:blank", "", GAME, true, true},
        {"a requester of another origin", "about:blank", "https://cadre.example", GAME, false,
         true},
        {"an opaque requester", "about:blank", "null", GAME, false, true},
        {"the game page's own", "about:blank", GAME, GAME, true, false},
        {"no requester known, no act", "about:blank", "", GAME, false, false},
        {"before the first document", "about:blank", "", "", true, false},
        {"another about: address", "about:blank#x", "", GAME, true, false},
        {"a page", "https://game.example/", "", GAME, true, false},
    };
    RecordingHandler recorder;
    for (const auto& c : cases) {
        NavigationRequest request;
        request.kind = NavigationKind::WithoutRequest;
        request.frame = NavigationFrame::Main;
        request.target = c.target;
        request.requester_origin = origin(c.requester);
        request.main_origin = origin(c.main_origin);
        request.foreign_frame_acted = c.foreign_frame_acted;
        EXPECT_EQ(is_blank_not_asked(request), c.not_asked) << c.name;
        // Where the engine asks first and names the frame, it is refused there.
        if (c.not_asked) {
            EXPECT_EQ(answer_navigation(request, recorder.handler()), NavigationAnswer::Stop)
                << c.name;
        }
    }
}

TEST(NeverMainDocument, SrcdocWhateverItsQueryOrFragment) {
    for (const char* address :
         {"about:srcdoc", "about:srcdoc#x", "about:srcdoc?a", "ABOUT:srcdoc"}) {
        EXPECT_TRUE(is_never_main_document(address)) << address;
    }
    for (const char* address : {"about:blank", "about:srcdoc2", "https://game.example/srcdoc",
                                "about:SRCDOC", "data:,srcdoc", "", "::"}) {
        EXPECT_FALSE(is_never_main_document(address)) << address;
    }
}

}  // namespace
}  // namespace shell
