/*
 * Plays the part of a back end to WindowSession: facts about the window, its loads and its page go
 * in through handle, and the commands that come back are turned into short lines of text and
 * compared. The commands are not carried out here, so a test reports the resulting request, commit
 * or failure itself as the next fact. The steps of a test share one session, and a row may depend
 * on what earlier ones left behind. Time is a value that the tests move by hand.
 */
#include "shell/window_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/frame_rules.h"
#include "shell/page_message_limits.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

// Both addresses are of one origin but have different paths, so a table can tell a load of the
// window's own address from something done to the page on show.
constexpr char WINDOW[] = "https://jeu.example/launcher.php?client=native";
constexpr char GAME_PAGE[] = "https://jeu.example/partie";

// Names only the kinds that the tables expect; another one comes out as its number and so still
// shows in a failed comparison.
std::string kind_name(FailureKind kind) {
    switch (kind) {
        case FailureKind::WebProcessCrashed:
            return "crashed";
        case FailureKind::WebProcessTerminated:
            return "terminated";
        case FailureKind::BrowserProcessExited:
            return "engine gone";
        default:
            return std::to_string(static_cast<int>(kind));
    }
}

// The word "modal" appears only if the flag is set, so an expected line without it also checks
// that the dialog is not modal. The button labels are left out when the accept label is empty, as
// for the file chooser.
std::string look(const DialogLook& d) {
    return "\"" + d.title + "\"" + (d.modal ? " modal" : "") +
           (d.accept.empty() ? "" : " " + d.accept + "/" + d.dismiss);
}

// A command as one line: what the tables below expect.
std::string line(const Command& c) {
    // Has no default case, so a compiler that warns about unhandled enumerators points here when
    // Do gains a value.
    switch (c.what) {
        case Do::Go:
            return "go";
        case Do::StopAndKeep:
            return "stop";
        case Do::Load:
            return "load " + c.address;
        case Do::Reload:
            return "reload";
        case Do::GoBack:
            return "back";
        case Do::ShowFailurePage:
            return "failure page " + c.address + ": " + c.markup;
        case Do::SetBackground:
            return "background " + std::to_string(c.colour.red) + "," +
                   std::to_string(c.colour.green) + "," + std::to_string(c.colour.blue);
        case Do::ShowProgressSign:
            return "sign after " + std::to_string(c.delay.count()) + " ms, " +
                   std::to_string(c.size) + " px";
        case Do::HideProgressSign:
            return "no sign";
        case Do::SetZoom:
            // std::to_string writes six decimals, of which the first four characters are kept:
            // 1.100000 becomes 1.10.
            return "zoom " + std::to_string(c.zoom).substr(0, 4);
        case Do::EndRun:
            // failure is read without a check, so a command to end the run has to carry one.
            return "end " + kind_name(c.failure->kind) + " " + c.failure->description;
        case Do::Deny:
            return "deny";
        case Do::ShowDialog:
            return "dialog " + look(c.dialog);
        case Do::ShowFileChooser:
            return "chooser " + look(c.dialog);
        case Do::GoOnWithoutCredentials:
            return "without credentials";
        case Do::CallPage:
            // A caller with no address prints as an empty pair of quotes, which marks a call that
            // speaks for no site.
            return "call " +
                   (c.call->caller.origin.local ? std::string("local")
                                                : "'" + c.call->caller.origin.url + "'") +
                   " " + c.call->payload;
        case Do::Reply:
            return "reply " + c.text;
        case Do::RestView:
            return "rest";
        case Do::WakeView:
            return "wake";
    }
    return "?";
}

// The failure page as a line: kind, detail, retry delay, and the cause where one is known.
std::string failure_markup(const LoadFailure& f) {
    // An unreachable page with detail "refused" and a retry after two seconds gives
    // "0/refused/2s"; without a delay the last part is "button", the retry left to the player. The
    // cause and status are added only for a known cause, as in "/cause 5 503".
    std::string line = std::to_string(static_cast<int>(f.kind)) + "/" + f.detail + "/" +
                       (f.retry_in_seconds ? std::to_string(*f.retry_in_seconds) + "s" : "button");
    if (f.cause != LoadFailureCause::Other) {
        line +=
            "/cause " + std::to_string(static_cast<int>(f.cause)) + " " + std::to_string(f.status);
    }
    return line;
}

// expected is the whole answer in its order, so an empty list means that the session must answer
// nothing.
struct Step {
    Fact fact;
    std::vector<std::string> expected;
};

// Wraps a WindowSession with a fixed setup and a clock that moves only when told to.
class Session {
  public:
    // Without a failure page there is nothing to show for a failure: a failed load then only
    // removes the sign, and the end of the page's process ends the run.
    explicit Session(bool with_failure_page = true) {
        SessionSetup setup;
        setup.label = "main";
        setup.title = "Tolva Marvolen : Ostrelia";
        setup.window_address = WINDOW;
        // The game host only; every other target is refused (the client's policy hands some of
        // them to the system, which the session never sees).
        setup.on_navigation = [](const weburl::Url& url) {
            // Compares the scheme and host name but not the port, so port 8443 passes this policy
            // while being another origin. The navigation tests rely on that to see the session's
            // own rules at work.
            return url.scheme == "https" && url.hostname() == "jeu.example";
        };
        setup.look.background = Rgb{16, 32, 48};
        if (with_failure_page) setup.look.failure_page = failure_markup;
        // The clock reads now_ through this, at the moment the session asks. A Session must
        // therefore stay where it was built; moving it would leave the session reading the old
        // object.
        session_ = std::make_unique<WindowSession>(std::move(setup), [this] { return now_; });
    }

    // Rows are numbered from 0 in each call, so "step 2" is the third row of that call and not of
    // the test. A failed row does not stop the others, which may then fail only as a consequence.
    void run(const std::vector<Step>& steps) {
        int n = 0;
        for (const auto& step : steps) {
            std::vector<std::string> got;
            for (const auto& c : session_->handle(step.fact)) got.push_back(line(c));
            EXPECT_EQ(got, step.expected) << "step " << n;
            ++n;
        }
    }
    // Only changes what the clock will say. The session notices the new time when the next fact
    // arrives.
    void later(std::chrono::seconds by) { now_ += by; }
    WindowSession& operator*() { return *session_; }

  private:
    LoadRecovery::Clock::time_point now_{};
    std::unique_ptr<WindowSession> session_;
};

// An empty requester leaves the origin unset, the case of an engine that does not say who asked.
// The text "null" is parsed instead and stands for an opaque origin, which is a different answer.
NavigationAsked main_request(std::string target, std::string requester = "",
                             bool foreign_frame_acted = false) {
    NavigationRequest request;
    request.kind = NavigationKind::MainFrameRequest;
    request.frame = NavigationFrame::Main;
    request.target = std::move(target);
    if (!requester.empty()) request.requester_origin = weburl::parse_origin(requester);
    request.foreign_frame_acted = foreign_frame_acted;
    return {request};
}

// The general form, for the kinds and frames that main_request does not cover; an empty requester
// again means that none was named.
NavigationAsked asked(NavigationKind kind, NavigationFrame frame, std::string target,
                      std::string requester = "") {
    NavigationRequest request;
    request.kind = kind;
    request.frame = frame;
    request.target = std::move(target);
    if (!requester.empty()) request.requester_origin = weburl::parse_origin(requester);
    return {request};
}

MainFrameCommitted commit(std::string address, bool can_go_back = false) {
    return {std::move(address), can_go_back};
}

// Without a kind the load was stopped rather than failed, and by itself gets no failure page.
LoadFailed failed(std::optional<LoadFailureKind> kind, std::string detail, std::string address) {
    LoadFailed made;
    made.kind = kind;
    made.detail = std::move(detail);
    made.address = std::move(address);
    return made;
}

// WebKit's refusal of a main-frame redirect once it has replaced the page.
LoadFailed refused_redirect(bool can_go_back) {
    // The refused target goes in address and the page being viewed in view_address. It is the
    // second that a failure page names, as there is no use in retrying the refused target.
    LoadFailed made = failed(std::nullopt, "", "data:,x");
    made.view_address = GAME_PAGE;
    made.refused_redirect_committed = true;
    made.can_go_back = can_go_back;
    return made;
}

// zoom is the view's present factor, as reported with the key. The session works out the new
// factor from it.
KeyPressed key(Key k, bool ctrl = false, double zoom = 1.0) {
    KeyPress press;
    press.key = k;
    press.ctrl = ctrl;
    return {press, zoom};
}

// The window's first page, as every back end reports it.
std::vector<Step> first_page() {
    // Leaves the session with WINDOW as its main document. The sign and the game's colour cover
    // the wait, the request and the response are let through, and the commit removes the sign and
    // turns the background white. Tests that start with these steps no longer see a background
    // command at later commits.
    return {
        {WindowOpened{},
         {"background 16,32,48", "sign after 700 ms, 28 px", std::string("load ") + WINDOW}},
        {main_request(WINDOW), {"go"}},
        {ResponseArrived{WINDOW, 200, 120}, {"go"}},
        {commit(WINDOW), {"no sign", "background 255,255,255"}},
    };
}

TEST(WindowSession, OpensOnTheGameColourAndShowsWhiteUnderItsFirstPageOnly) {
    Session session;
    session.run(first_page());
    // The second page's commit only removes the sign: the change to white belongs to the first
    // page and is not repeated.
    session.run({
        {main_request(GAME_PAGE, "https://jeu.example"), {"go"}},
        {commit(GAME_PAGE), {"no sign"}},
    });
}

// The targets on port 8443 pass the policy but lie outside the main document's origin. They are
// stopped when a foreign frame asked or was acted in, and go through when the main document asked.
// GAME_PAGE stays inside that origin, so even a foreign frame may lead there.
TEST(WindowSession, NavigationsMeetTheRulesWithTheMainDocumentsOrigin) {
    Session session;
    session.run(first_page());
    // The order matters from ForeignFrameActed on: the act still counts for the first request to
    // port 8443, asking for GAME_PAGE does not clear it, and the commit does. Sub-frames may go to
    // hosts that the policy refuses for the main frame, while a redirect in an unknown frame is
    // stopped even on the game's host.
    session.run({
        {main_request("https://ailleurs.example/"), {"stop"}},
        {main_request("http://jeu.example/en-clair"), {"stop"}},
        {main_request("about:srcdoc"), {"stop"}},
        // A frame of another origin that the player acted in may not take the window elsewhere,
        // even where the policy would allow the target.
        {main_request("https://jeu.example:8443/x", "https://cadre.example"), {"stop"}},
        {main_request("https://jeu.example:8443/x", "", true), {"stop"}},
        {main_request("https://jeu.example:8443/x", "https://jeu.example"), {"go"}},
        {main_request(GAME_PAGE, "https://cadre.example"), {"go"}},
        {main_request("https://jeu.example.evil/", "", true), {"stop"}},
        {asked(NavigationKind::Redirect, NavigationFrame::Main, "https://jeu.example/suite"),
         {"go"}},
        {asked(NavigationKind::Redirect, NavigationFrame::Main, "file:///etc/hostname"), {"stop"}},
        {asked(NavigationKind::Redirect, NavigationFrame::Unknown, "https://jeu.example/x"),
         {"stop"}},
        {asked(NavigationKind::Redirect, NavigationFrame::Sub, "https://cadre.example/"), {"go"}},
        {asked(NavigationKind::SubFrame, NavigationFrame::Sub, "https://cadre.example/"), {"go"}},
        {asked(NavigationKind::WithoutRequest, NavigationFrame::Unknown, "data:text/html,x"),
         {"stop"}},
        {asked(NavigationKind::WithoutRequest, NavigationFrame::Unknown, "about:srcdoc"), {"go"}},
        {asked(NavigationKind::WithoutRequest, NavigationFrame::Sub, "data:text/html,x"), {"go"}},
        // The act told apart from the request holds until the next main document.
        {ForeignFrameActed{}, {}},
        {main_request("https://jeu.example:8443/x"), {"stop"}},
        {main_request(GAME_PAGE), {"go"}},
        {commit(GAME_PAGE), {"no sign"}},
        {main_request("https://jeu.example:8443/x"), {"go"}},
    });
}

TEST(WindowSession, ANewWindowIsShownInThisOneOnlyForTheMainDocumentsOrigin) {
    Session session;
    session.run(first_page());
    const std::string popup = "https://jeu.example/popup";
    // A window that may open is answered with two commands, in this order: stop the new one, then
    // load its address here. The other rows fail for one reason each: a foreign asker, an opaque
    // one, none named, and last a target that the policy refuses although the asker is right.
    session.run({
        {asked(NavigationKind::OpenWindow, NavigationFrame::Unknown, popup, "https://jeu.example"),
         {"stop", "load " + popup}},
        // The window's own load is the main document's request, whatever its referrer.
        {main_request(popup, "https://autre.example"), {"go"}},
        {asked(NavigationKind::OpenWindow, NavigationFrame::Unknown, popup,
               "https://cadre.example"),
         {"stop"}},
        {asked(NavigationKind::OpenWindow, NavigationFrame::Unknown, popup, "null"), {"stop"}},
        {asked(NavigationKind::OpenWindow, NavigationFrame::Unknown, popup), {"stop"}},
        {asked(NavigationKind::OpenWindow, NavigationFrame::Unknown, "https://autre.example/",
               "https://jeu.example"),
         {"stop"}},
    });
}

// A back end that knows the asking frame's document only by its address and whether it was
// sandboxed: a sandboxed document at the game page's own address is of no origin.
TEST(WindowSession, ASandboxedDocumentAtTheGamesAddressGetsNoNewWindow) {
    Session session;
    session.run(first_page());
    const std::string popup = "https://jeu.example/popup";
    // Both facts carry the same address and differ only in the sandbox flag, so the flag alone
    // explains the two answers.
    auto asked_by = [&](bool sandboxed) {
        NavigationAsked fact = asked(NavigationKind::OpenWindow, NavigationFrame::Unknown, popup);
        fact.request.requester_origin = requester_origin({WINDOW, sandboxed});
        return fact;
    };
    session.run({
        {asked_by(true), {"stop"}},
        {asked_by(false), {"stop", "load " + popup}},
    });
}

TEST(WindowSession, OnlyTheLocalOriginsOwnDocumentsFrameIt) {
    Session session;
    session.run(first_page());
    session.run({
        {asked(NavigationKind::SubFrame, NavigationFrame::Sub, "ostrelia://localhost/"), {"stop"}},
        {asked(NavigationKind::SubFrame, NavigationFrame::Sub, "ostrelia://localhost/icon.svg"),
         {"stop"}},
    });
    // Here the local page itself is committed as the main document, after which a sub-frame of the
    // same origin is let through. The first session shows the refusal when the main document is
    // the game's.
    Session local;
    local.run({
        {WindowOpened{},
         {"background 16,32,48", "sign after 700 ms, 28 px", std::string("load ") + WINDOW}},
        {commit("ostrelia://localhost/"), {"no sign", "background 255,255,255"}},
        {asked(NavigationKind::SubFrame, NavigationFrame::Sub, "ostrelia://localhost/cadre.html"),
         {"go"}},
    });
}

TEST(WindowSession, OnlyMainFrameDocumentsLetThroughGetTheirResponseShown) {
    Session session;
    session.run(first_page());
    // The first two rows carry the same address, never asked for: it is stopped by default and
    // goes on once the fourth field is false. GAME_PAGE passes only between its request and its
    // commit, so the same response is stopped when it comes again.
    session.run({
        {ResponseArrived{"https://jeu.example/jamais-demande", 200, 10}, {"stop"}},
        {ResponseArrived{"https://jeu.example/jamais-demande", 200, 10, false}, {"go"}},
        {main_request(GAME_PAGE, "https://jeu.example"), {"go"}},
        {ResponseArrived{GAME_PAGE, 200, 10}, {"go"}},
        {commit(GAME_PAGE), {"no sign"}},
        // A commit ends what was let through.
        {ResponseArrived{GAME_PAGE, 200, 10}, {"stop"}},
    });
}

TEST(WindowSession, AFailedLoadShowsTheFailurePageForItsAddressAndRetriesLater) {
    Session session;
    // Lacks the delay, which the rows add: 2s after the first failure, 4s after the second in a
    // row.
    const std::string unreachable = "failure page " + std::string(WINDOW) + ": 0/refused/";
    // A failure page commits under the address that failed, so the address alone does not tell it
    // from the real page. That is why its commit brings no white background and its calls speak
    // for no one. The white comes only after F5, with the first commit of a real page, and from
    // then on F5 reloads.
    session.run({
        {WindowOpened{},
         {"background 16,32,48", "sign after 700 ms, 28 px", std::string("load ") + WINDOW}},
        {main_request(WINDOW), {"go"}},
        {failed(LoadFailureKind::Unreachable, "refused", WINDOW), {"no sign", unreachable + "2s"}},
        {ResponseArrived{WINDOW, 200, 400}, {"go"}},  // the failure page's own
        {commit(WINDOW), {"no sign"}},
        // Its calls speak for no address.
        {PageMessageArrived{{WINDOW, false}, "{}", 2}, {"call '' {}"}},
        // The retry after the delay is the window's own load; it fails again.
        {main_request(WINDOW), {"go"}},
        {failed(LoadFailureKind::Unreachable, "refused", WINDOW), {"no sign", unreachable + "4s"}},
        {commit(WINDOW), {"no sign"}},
        // F5 on the failure page: the window's own address, not the failure page again.
        {key(Key::F5), {std::string("load ") + WINDOW}},
        {main_request(WINDOW), {"go"}},
        {commit(WINDOW), {"no sign", "background 255,255,255"}},
        {key(Key::F5), {"reload"}},
        {PageMessageArrived{{WINDOW, false}, "{}", 2}, {std::string("call '") + WINDOW + "' {}"}},
    });
}

// A back end whose engine names a document by its text tells the failure page apart by it.
TEST(WindowSession, EachFailurePageCarriesAnIdentityOfItsOwn) {
    // Drives its own session instead of using the wrapper, because the identity is a field of the
    // command that line() does not print. Two failures in one session give two identities to
    // compare.
    const auto identity_shown = [](NonceSource nonces) {
        SessionSetup setup;
        setup.window_address = WINDOW;
        setup.look.failure_page = failure_markup;
        setup.nonces = std::move(nonces);
        WindowSession session(std::move(setup));
        std::vector<std::string> identities;
        for (int n = 0; n < 2; ++n) {
            for (const Command& c :
                 session.handle(failed(LoadFailureKind::Unreachable, "refused", WINDOW))) {
                if (c.what == Do::ShowFailurePage) identities.push_back(c.identity);
            }
        }
        return identities;
    };
    // The counter stands in for the random source and gives a different number at each draw. It is
    // captured by reference and so has to outlive the call below.
    std::uint64_t drawn = 0;
    const auto identities = identity_shown([&drawn]() -> Result<std::uint64_t> { return ++drawn; });
    // Stops here if a failure page is missing, since both entries are indexed next.
    ASSERT_EQ(identities.size(), 2u);
    EXPECT_FALSE(identities[0].empty());
    EXPECT_NE(identities[0], identities[1]);
    // Without a random source the page is still shown, with none.
    EXPECT_EQ(identity_shown([]() -> Result<std::uint64_t> { return Failure{"no source"}; }),
              (std::vector<std::string>{"", ""}));
}

TEST(WindowSession, LoadsTheClientStoppedItselfAreNoFailure) {
    Session session;
    session.run(first_page());
    // The first failure has no kind and only removes the sign. The second has one and gets its
    // page, whose detail lists each problem set on the certificate.
    session.run({
        {failed(std::nullopt, "cancelled", GAME_PAGE), {"no sign"}},
        {failed(LoadFailureKind::Insecure,
                untrusted_certificate_detail({.unknown_authority = true, .expired = true}),
                GAME_PAGE),
         {"no sign",
          "failure page https://jeu.example/partie: 1/TLS certificate not trusted (unknown "
          "authority) (expired)/2s"}},
    });
    // With no failure page configured, even a real failure gives nothing more than the removal of
    // the sign.
    Session without(false);
    without.run({{failed(LoadFailureKind::Unreachable, "refused", WINDOW), {"no sign"}}});
}

TEST(WindowSession, AServerErrorThatShowsNothingGetsTheFailurePage) {
    Session session;
    session.run(first_page());
    // After the refused 503, the load reports a failure without a kind, which in the test above
    // means nothing. Here the session remembers the refusal and shows HTTP 503 in place of
    // "policy". The second page waits 4s, as the commit between the two was the failure page's and
    // does not start the delay again. An empty 404 is let through, unlike an empty 500 or 503.
    session.run({
        {main_request(GAME_PAGE, "https://jeu.example"), {"go"}},
        // The engine waits for the answer: refused, and shown once its load reports the refusal.
        {ResponseArrived{GAME_PAGE, 503, 0}, {"stop"}},
        {failed(std::nullopt, "policy", GAME_PAGE),
         {"no sign", "failure page https://jeu.example/partie: 2/HTTP 503/2s/cause 5 503"}},
        {commit(GAME_PAGE), {"no sign"}},
        {main_request(WINDOW, "https://jeu.example"), {"go"}},
        // An engine that does not wait: the failure page replaces it at once.
        {ResponseArrived{WINDOW, 500, 0, false},
         {"no sign", std::string("failure page ") + WINDOW + ": 2/HTTP 500/4s/cause 5 500"}},
        {commit(WINDOW), {"no sign"}},
        {main_request(GAME_PAGE, "https://jeu.example"), {"go"}},
        {ResponseArrived{GAME_PAGE, 500, 12}, {"go"}},  // a body: shown as the server sent it
        {ResponseArrived{GAME_PAGE, 404, 0}, {"go"}},
    });
}

// Counts by time: the first crash is 61 s old when the second comes and no longer counts. That
// second one, the memory failure at the same moment and the crash 10 s later make three within a
// minute, and the third ends the run. The process marked Other gets no answer.
TEST(WindowSession, CrashesShowTheFailurePageUntilTheThirdWithinAMinuteEndsTheRun) {
    Session session;
    session.run(first_page());
    const std::string crashed =
        "failure page https://jeu.example/launcher.php?client=native: 3/web process crashed/button";
    const WebProcessEnded crash{EngineProcess::Page, FailureKind::WebProcessCrashed, WINDOW};
    session.run({
        {crash, {"no sign", crashed}},
        {WebProcessEnded{EngineProcess::Other, FailureKind::WebProcessCrashed, WINDOW}, {}},
    });
    session.later(61s);
    // The memory failure names no address, so its page falls back on the window's own. It counts
    // with the crashes, although its kind is different.
    session.run({
        {crash, {"no sign", crashed}},
        {WebProcessEnded{EngineProcess::Page, FailureKind::WebProcessOutOfMemory, ""},
         {"no sign", "failure page " + std::string(WINDOW) +
                         ": 3/web process exceeded its memory limit/button"}},
    });
    session.later(10s);
    session.run({{crash, {"end crashed web process crashed"}}});

    // Without a failure page the first end of the page's process already ends the run. The end of
    // the engine's main process is reported as "engine gone", although the fact itself says
    // WebProcessStopped.
    Session without(false);
    without.run({{WebProcessEnded{EngineProcess::Page, FailureKind::WebProcessTerminated, WINDOW},
                  {"end terminated web process terminated"}},
                 {WebProcessEnded{EngineProcess::Main, FailureKind::WebProcessStopped, WINDOW},
                  {"end engine gone "}}});
}

// What is done depends on can_go_back. With a page to return to, the session goes back. Without
// one, a stray about:srcdoc is replaced by the window's address, while a refused redirect gets a
// failure page that names the page it happened on.
TEST(WindowSession, PageReplacedBeforeAnyHookGetsAPageOfItsOwnBack) {
    Session session;
    session.run(first_page());
    session.run({
        {commit("about:srcdoc", true), {"no sign", "back"}},
        {commit("about:srcdoc?x#y", false), {"no sign", std::string("load ") + WINDOW}},
        // The window's own load, though the document it leaves is of an opaque origin.
        {main_request(WINDOW, "null", true), {"go"}},
    });
    session.later(61s);  // three within a minute are put back; see below for more
    session.run({
        {refused_redirect(true), {"no sign", "back"}},
        {refused_redirect(false),
         {"no sign", "failure page https://jeu.example/partie: 2/redirect refused/2s"}},
    });
}

// The commits of WINDOW between the rows are the page coming back after each return. Three returns
// are spent at time 0, so the fourth replacement, at 50 s, is still within the minute and gets the
// failure page.
TEST(WindowSession, APageThatKeepsBeingReplacedGetsTheFailurePageOnRequestOnly) {
    Session session;
    session.run(first_page());
    // The detail is empty and "button" replaces a delay: this page waits for the player and does
    // not retry by itself.
    const std::string stopped = std::string("failure page ") + WINDOW + ": 4//button";
    session.run({
        {commit("about:srcdoc", true), {"no sign", "back"}},
        {commit(WINDOW, true), {"no sign"}},
        {refused_redirect(true), {"no sign", "back"}},
        {commit(WINDOW, true), {"no sign"}},
        {commit("about:srcdoc", true), {"no sign", "back"}},
        {commit(WINDOW, true), {"no sign"}},
    });
    session.later(50s);
    session.run({
        {commit("about:srcdoc", true), {"no sign", stopped}},
        {commit(WINDOW, true), {"no sign"}},
        // No automatic retry: not even when the network comes back.
        {NetworkChanged{false}, {}},
        {NetworkChanged{true}, {}},
        // The player's retry, replaced again within the minute: the failure page at once.
        {main_request(WINDOW, "null"), {"go"}},
        {commit(WINDOW, true), {"no sign"}},
        {refused_redirect(true), {"no sign", stopped}},
    });
    // The earlier returns are now more than a minute old, so going back is allowed again.
    session.later(61s);
    session.run({{commit("about:srcdoc", true), {"no sign", "back"}}});
}

// The address about:blank is the same each time; only a ForeignFrameActed before it makes it
// unwanted. Each commit of a main document clears that act, which is why the last case has to
// report it anew.
TEST(WindowSession, AnAboutBlankTheGamePageDidNotAskForPutsTheGamePageBack) {
    Session session;
    session.run(first_page());
    session.run({
        // The player clicked in a frame of another origin, which may now send the top anywhere.
        {ForeignFrameActed{}, {}},
        {commit("about:blank", true), {"no sign", "back"}},
        {commit(WINDOW, true), {"no sign"}},
        // The game page's own: shown, and F5 there loads the window's address.
        {commit("about:blank", true), {"no sign"}},
        {key(Key::F5), {std::string("load ") + WINDOW}},
        {main_request(WINDOW), {"go"}},
        {commit(WINDOW, true), {"no sign"}},
        // Without a page before, the window's address.
        {ForeignFrameActed{}, {}},
        {commit("about:blank", false), {"no sign", std::string("load ") + WINDOW}},
    });
}

TEST(WindowSession, TheNetworkBackRetriesAWaitingFailurePageAtOnce) {
    Session session;
    // Completed by hand because failed() takes no cause. The status stays 0, as no answer came
    // from a server, hence "cause 2 0".
    LoadFailed refused = failed(LoadFailureKind::Unreachable, "Connection refused", WINDOW);
    refused.cause = LoadFailureCause::ConnectionRefused;
    // The network's state matters only while a failure page with a delay is waiting. The first
    // loss gets no answer, the return after the second loads the address without waiting for the
    // two seconds, and a second report of the network being back does not load it again.
    session.run({
        {WindowOpened{},
         {"background 16,32,48", "sign after 700 ms, 28 px", std::string("load ") + WINDOW}},
        {NetworkChanged{false}, {}},
        {main_request(WINDOW), {"go"}},
        {refused,
         {"no sign",
          std::string("failure page ") + WINDOW + ": 0/Connection refused/2s/cause 2 0"}},
        {commit(WINDOW), {"no sign"}},
        {NetworkChanged{false}, {}},
        {NetworkChanged{true}, {std::string("load ") + WINDOW}},
        {NetworkChanged{true}, {}},
    });
}

TEST(WindowSession, KeysReloadAndZoomBeforeThePageGetsThem) {
    Session session;
    session.run(first_page());
    // An empty answer leaves the key to the page, as for R without Ctrl. The zoom moves by 0.10
    // from the factor that came with the key, and Ctrl+0 goes to 1.00 whatever that was, here 2.5.
    session.run({
        {key(Key::R, true), {"reload"}},
        {key(Key::R), {}},
        {key(Key::Plus, true, 1.0), {"zoom 1.10"}},
        {key(Key::Minus, true, 1.0), {"zoom 0.90"}},
        {key(Key::Digit0, true, 2.5), {"zoom 1.00"}},
        {key(Key::Other, true), {}},
    });
    // key() sets only Ctrl, so Alt is added here.
    KeyPressed alt_left = key(Key::Left);
    alt_left.press.alt = true;
    session.run({
        {alt_left, {"back"}},
        {key(Key::Left), {}},
        {key(Key::BrowserBack), {"back"}},
        {MouseButtonPressed{MouseButton::Back}, {"back"}},
        {MouseButtonPressed{MouseButton::Other}, {}},
        // A reload of a page of the window's origin reloads it; of another, loads the window's.
        {commit("https://jeu.example/api/etat.json", true), {"no sign"}},
        {key(Key::F5), {"reload"}},
        {commit("https://autre.example/", true), {"no sign"}},
        {key(Key::F5), {std::string("load ") + WINDOW}},
    });
}

TEST(WindowSession, DialogsArePlainAndTitledAsTheWindowOneAtATimeNoneForForeignFramesNoPrint) {
    const std::string dialog = "dialog \"Tolva Marvolen : Ostrelia\" OK/Annuler";
    Session session;
    session.run(first_page());
    // Each OwnDialogClosed frees the single place for a dialog. Without it, the rows that follow
    // would be denied because one is still open, and would no longer test the asker's origin. An
    // alert that names no asker is shown; one from another origin or an opaque one is denied.
    // Permissions and downloads are denied to the game's own origin too.
    session.run({
        {DialogAsked{DialogKind::Alert}, {dialog}},
        {DialogAsked{DialogKind::Prompt}, {"deny"}},  // the first is not answered yet
        {OwnDialogClosed{}, {}},
        {DialogAsked{DialogKind::Prompt, weburl::parse_origin("https://jeu.example")}, {dialog}},
        {OwnDialogClosed{}, {}},
        {DialogAsked{DialogKind::Confirm, weburl::parse_origin("https://cadre.example")}, {"deny"}},
        {DialogAsked{DialogKind::Prompt, weburl::parse_origin("null")}, {"deny"}},
        {DialogAsked{DialogKind::Print}, {"deny"}},
        {DialogAsked{DialogKind::BeforeUnload}, {"go"}},  // the page is left, nobody asked
        {PermissionRequested{PermissionKind::Geolocation,
                             weburl::parse_origin("https://jeu.example")},
         {"deny"}},
        {PermissionRequested{PermissionKind::PointerLock,
                             weburl::parse_origin("https://cadre.example")},
         {"deny"}},
        {PermissionRequested{PermissionKind::Camera, std::nullopt}, {"deny"}},
        {DownloadAsked{"https://jeu.example/fichier.zip"}, {"deny"}},
        // The engine's own launch of a handler, even for a scheme the policy hands to the system.
        {SchemeLaunchAsked{"mailto:contact@jeu.example"}, {"deny"}},
        {SchemeLaunchAsked{"ms-settings:privacy"}, {"deny"}},
    });
}

// Where the engine does not name the asker, only a window whose foreign frames had no act of the
// player since the main document knows it was the main document.
TEST(WindowSession, FileChooserForTheMainDocumentOnlyOneAtATime) {
    // Ends at the title: the chooser carries no accept label, so look() adds none.
    const std::string chooser = "chooser \"Tolva Marvolen : Ostrelia\"";
    const auto asked_by = [](const char* origin) {
        return FileChooserAsked{weburl::parse_origin(origin)};
    };
    Session session;
    session.run(first_page());
    // After ForeignFrameActed a chooser without a named asker is denied, while one that names the
    // game's origin is still shown. The commit of a new main document clears the act, and the
    // unnamed asker is accepted again.
    session.run({
        {asked_by("https://jeu.example"), {chooser}},
        {FileChooserAsked{}, {"deny"}},  // one at a time
        {OwnDialogClosed{true}, {}},
        {asked_by("https://cadre.example"), {"deny"}},
        {asked_by("null"), {"deny"}},
        {FileChooserAsked{}, {chooser}},
        {OwnDialogClosed{true}, {}},
        {ForeignFrameActed{}, {}},
        {FileChooserAsked{}, {"deny"}},
        {asked_by("https://jeu.example"), {chooser}},
        {OwnDialogClosed{true}, {}},
        {commit(GAME_PAGE), {"no sign"}},
        {FileChooserAsked{}, {chooser}},
    });
}

TEST(WindowSession, NoCredentialsForAnyoneAndNoDroppedAddressRunInThePage) {
    Session session;
    session.run(first_page());
    // The game's own origin gets no credentials either. For dropped addresses only javascript: is
    // denied here, whatever its case and even after a leading space; letting the others go on
    // means only that the navigation will be asked about next.
    session.run({
        {AuthenticationAsked{weburl::parse_origin("https://jeu.example")}, {"without credentials"}},
        {AuthenticationAsked{weburl::parse_origin("https://cadre.example")},
         {"without credentials"}},
        {AuthenticationAsked{}, {"without credentials"}},
        // The engine's navigation meets the rules like any other.
        {AddressDropped{"https://autre.example/"}, {"go"}},
        {AddressDropped{"file:///etc/hostname"}, {"go"}},
        {AddressDropped{"javascript:exit(73)"}, {"deny"}},
        {AddressDropped{" JavaScript:void 0"}, {"deny"}},
    });
}

// answer_without_window is a free function with no session behind it, so the rows do not depend on
// one another. The first target is one that a window's session lets through; it is stopped here
// because there is no window to show it.
TEST(AnswerWithoutWindow, APageNoWindowShowsGoesNowhereAndGetsNothing) {
    const std::vector<Step> cases = {
        {main_request("https://jeu.example/partie"), {"stop"}},
        {ResponseArrived{GAME_PAGE, 200, std::nullopt, true}, {"stop"}},
        {DownloadAsked{"https://jeu.example/fichier.zip"}, {"deny"}},
        {FileChooserAsked{weburl::parse_origin("https://jeu.example")}, {"deny"}},
    };
    for (const auto& step : cases) {
        std::vector<std::string> got;
        for (const auto& c : answer_without_window(step.fact)) got.push_back(line(c));
        EXPECT_EQ(got, step.expected);
    }
}

TEST(WindowSession, APageThatTheWindowLetsGoAsksThePlayerNothing) {
    Session session;
    // The alert is closed before WindowClosing, so that the later denials come from the closing
    // and not from a dialog still open. BeforeUnload still gets "go", or the page could hold the
    // window back.
    session.run({
        {DialogAsked{DialogKind::Alert}, {"dialog \"Tolva Marvolen : Ostrelia\" OK/Annuler"}},
        {OwnDialogClosed{}, {}},
        {WindowClosing{}, {}},
        {DialogAsked{DialogKind::Alert}, {"deny"}},
        {DialogAsked{DialogKind::Prompt}, {"deny"}},
        {DialogAsked{DialogKind::BeforeUnload}, {"go"}},
    });
}

// A state left without a value was not reported by this fact, and what the session knew of it
// stands.
WindowExposureChanged exposed(std::optional<bool> mapped, std::optional<bool> minimised = {},
                              std::optional<bool> obscured = {}) {
    return {mapped, minimised, obscured};
}

TEST(WindowSession, TheViewRestsWhileTheWindowIsOutOfSight) {
    Session session;
    session.run(first_page());
    // Mapped again while still minimised, the window gets no answer; the wake comes with the end
    // of the minimised state. The fact that reports both at once gives a single rest.
    session.run({
        {exposed(true), {}},
        {exposed({}, {}, true), {"rest"}},
        {exposed({}, {}, false), {"wake"}},
        {exposed(false), {"rest"}},
        {exposed(true), {"wake"}},
        // Minimised, the window is unmapped too: it wakes once both have ended.
        {exposed(false, true), {"rest"}},
        {exposed(true), {}},
        {exposed({}, false), {"wake"}},
    });
}

// The caller is taken from the document named with the message and not from the main document,
// which is WINDOW throughout. A sandboxed document or an empty address speaks for no site.
TEST(WindowSession, PageMessagesSpeakForTheDocumentTheEngineNames) {
    Session session;
    session.run(first_page());
    // One byte over the limit. Only its size is used: the fact carries an empty text with that
    // size, and the reply is an error instead of a call.
    const std::string big(MAX_PAGE_MESSAGE_BYTES + 1, 'x');
    session.run({
        {PageMessageArrived{{GAME_PAGE, false}, "{}", 2},
         {std::string("call '") + GAME_PAGE + "' {}"}},
        {PageMessageArrived{{"ostrelia://localhost/index.html", false}, "{}", 2},
         {"call local {}"}},
        {PageMessageArrived{{GAME_PAGE, true}, "{}", 2}, {"call '' {}"}},
        {PageMessageArrived{{"", false}, "{}", 2}, {"call '' {}"}},
        {PageMessageArrived{{GAME_PAGE, false}, "", big.size()},
         {"reply " + page_call_reply_text(Failure{oversized_page_message_error()})}},
        {PageMessageArrived{{}, "", 0, true},
         {R"(reply {"ok":false,"error":"malformed page message"})"}},
    });
}

// A kind that describes no ending of a web process falls back on "web process ended". For
// certificates, each problem set adds its own part in parentheses, and none leaves the bare
// sentence.
TEST(WebProcessDetail, NamesEachEnding) {
    EXPECT_EQ(web_process_detail(FailureKind::WebProcessCrashed), "web process crashed");
    EXPECT_EQ(web_process_detail(FailureKind::WebProcessTerminated), "web process terminated");
    EXPECT_EQ(web_process_detail(FailureKind::Failed), "web process ended");
    EXPECT_EQ(untrusted_certificate_detail({}), "TLS certificate not trusted");
    EXPECT_EQ(untrusted_certificate_detail({.wrong_host = true, .revoked = true}),
              "TLS certificate not trusted (wrong host name) (revoked)");
}

}  // namespace
}  // namespace shell
