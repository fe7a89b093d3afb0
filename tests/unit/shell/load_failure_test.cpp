/*
 * Checks how a window recovers from pages that fail, crash or get replaced, and which keys and
 * buttons act on it. A LoadRecovery is fed events in order: a failure, the announcement that the
 * failure page is loading, then commits, and its answers depend on what came before. The tests of
 * the one-minute limits pass in their own times, so nothing waits. The key and zoom functions are
 * tried as plain mappings from input to result.
 */
#include "shell/load_failure.h"

#include <gtest/gtest.h>

#include "shell/keys.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

TEST(EmptyServerError, OnlyA5xxWhoseBodyIsDeclaredEmpty) {
    struct Case {
        int status;
        // Empty when the server declared no length, which is not the same as a declared length of
        // 0: a 500 without a length is not taken as empty.
        std::optional<std::uint64_t> length;
        bool failed;
    } const cases[] = {
        {500, 0, true},  {503, 0, true},  {599, 0, true},  {500, 12, false},
        {404, 0, false}, {200, 0, false}, {600, 0, false}, {500, std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_empty_server_error(c.status, c.length), c.failed)
            << c.status << " " << c.length.value_or(999);
    }
}

TEST(LoadRecovery, RetriesWithAGrowingDelayUntilAPageIsShown) {
    LoadRecovery recovery("https://jeu.example/launcher.php?client=native");
    std::vector<int> delays;
    for (int i = 0; i < 7; ++i) {
        delays.push_back(*recovery.load_failed(LoadFailureKind::Unreachable, "").retry_in_seconds);
    }
    // The delay doubles from 2 to 16 seconds and then stays at 30, where doubling would give 32.
    EXPECT_EQ(delays, (std::vector<int>{2, 4, 8, 16, 30, 30, 30}));
    // The announcement makes the next commit count as the failure page. That commit does not reset
    // the delay, so the failure after it still waits 30 seconds.
    recovery.failure_page_loading(recovery.load_failed(LoadFailureKind::Unreachable, ""));
    EXPECT_EQ(recovery.committed(), Committed::FailurePage);  // the failure page is no page shown
    EXPECT_EQ(recovery.load_failed(LoadFailureKind::Unreachable, "").retry_in_seconds, 30);
    // The last failure was not followed by failure_page_loading(), so this commit counts as a real
    // page and the delay starts again at 2.
    recovery.committed();
    const LoadFailure again = recovery.load_failed(LoadFailureKind::Insecure, "TLS");
    EXPECT_EQ(again.retry_in_seconds, 2);
    EXPECT_EQ(again.kind, LoadFailureKind::Insecure);
    EXPECT_EQ(again.detail, "TLS");
    EXPECT_EQ(again.retry_url, "https://jeu.example/launcher.php?client=native");
}

TEST(LoadRecovery, KnowsWhenTheFailurePageIsShownAndWhatAReloadLoads) {
    constexpr char GAME[] = "https://jeu.example/launcher.php?client=native";
    constexpr char PAGE[] = "https://jeu.example/partie";
    LoadRecovery recovery(GAME);
    EXPECT_FALSE(recovery.showing_failure());
    // No address means that an ordinary reload of the current document will do.
    EXPECT_FALSE(recovery.reload_address(PAGE));
    // A failure before any page: the first page of the window's own comes after it.
    recovery.failure_page_loading(recovery.load_failed(LoadFailureKind::Unreachable, ""));
    EXPECT_TRUE(recovery.showing_failure());  // on its way already
    // GAME has the window's own origin, yet an address comes back: while the failure page is up or
    // on its way, that outweighs the comparison of origins.
    EXPECT_EQ(recovery.reload_address(GAME), GAME);
    EXPECT_EQ(recovery.committed(), Committed::FailurePage);
    EXPECT_TRUE(recovery.showing_failure());
    // The failure page did not use up the first page. Later, after the crash, the commit is a
    // plain Page, since the first one has been reported.
    EXPECT_EQ(recovery.committed(), Committed::FirstPage);
    EXPECT_FALSE(recovery.showing_failure());
    EXPECT_FALSE(recovery.reload_address(PAGE));
    EXPECT_EQ(recovery.committed(), Committed::Page);
    // Dereferenced directly because a single crash still gives a failure to show; only the third
    // within a minute gives none.
    recovery.failure_page_loading(*recovery.crashed("crash", LoadRecovery::Clock::now()));
    EXPECT_EQ(recovery.committed(), Committed::FailurePage);
    EXPECT_EQ(recovery.committed(), Committed::Page);
}

TEST(LoadRecovery, AReloadOfADocumentOfAnotherOriginLoadsTheWindowsAddress) {
    constexpr char GAME[] = "https://jeu.example/launcher.php?client=native";
    LoadRecovery recovery(GAME);
    struct Case {
        const char* document;
        bool game_again;
    } const cases[] = {
        {"https://jeu.example/api/etat.json", false},
        {"https://jeu.example:443/x", false},
        {"about:blank", true},
        {"", true},
        {"https://autre.example/", true},
        {"https://jeu.example:8443/", true},
        {"http://jeu.example/", true},
        {"data:text/html,x", true},
    };
    for (const auto& c : cases) {
        const auto address = recovery.reload_address(c.document);
        // One comparison covers both outcomes, with "(none)" standing for no address.
        EXPECT_EQ(address.value_or("(none)"), c.game_again ? GAME : "(none)") << c.document;
    }
}

TEST(LoadRecovery, ThreeRestoresWithinAMinuteThenTheFailurePageWithItsButtonOnly) {
    LoadRecovery recovery("https://jeu.example/");
    auto t = LoadRecovery::Clock::time_point{} + 1000s;
    EXPECT_FALSE(recovery.page_replaced(t));
    EXPECT_FALSE(recovery.page_replaced(t + 10s));
    EXPECT_FALSE(recovery.page_replaced(t + 20s));
    // The replacements at 0, 10 and 20 seconds gave no failure, which means the page is put back.
    // This one is the fourth within the minute and gets the failure page, without a timed retry.
    const auto stopped = recovery.page_replaced(t + 30s);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->kind, LoadFailureKind::Replaced);
    EXPECT_FALSE(stopped->retry_in_seconds);
    EXPECT_EQ(stopped->retry_url, "https://jeu.example/");
    // The button's load that is replaced again within the minute gets the page again at once.
    EXPECT_TRUE(recovery.page_replaced(t + 40s));
    // Further apart than a minute, a page may be put back any number of times.
    LoadRecovery patient("https://jeu.example/");
    // At steps of 21 seconds the fourth replacement comes 63 seconds after the first, so no minute
    // holds four of them.
    for (int i = 0; i < 10; ++i, t += 21s) EXPECT_FALSE(patient.page_replaced(t)) << i;
}

TEST(LoadRecovery, TheNetworkBackRetriesAtOnceOnlyAFailurePageThatWaitsForItsRetry) {
    constexpr char GAME[] = "https://jeu.example/";
    LoadRecovery recovery(GAME);
    EXPECT_FALSE(recovery.network_changed(true));
    EXPECT_FALSE(recovery.network_changed(false));
    EXPECT_FALSE(recovery.network_changed(true));  // no failure page: nothing to retry
    recovery.failure_page_loading(recovery.load_failed(LoadFailureKind::Unreachable, ""));
    recovery.committed();
    EXPECT_FALSE(recovery.network_changed(true));  // was available already: no news
    EXPECT_FALSE(recovery.network_changed(false));
    // An address comes back only when the network goes from unavailable to available while a
    // failure page with a timed retry is shown. The call after it reports no change and gives
    // nothing.
    EXPECT_EQ(recovery.network_changed(true), GAME);
    EXPECT_FALSE(recovery.network_changed(true));
    // A failure page retried on request only waits for the player.
    recovery.failure_page_loading(*recovery.crashed("crash", LoadRecovery::Clock::now()));
    recovery.committed();
    EXPECT_FALSE(recovery.network_changed(false));
    EXPECT_FALSE(recovery.network_changed(true));
    // Nor does a page of the window's own.
    recovery.committed();
    EXPECT_FALSE(recovery.network_changed(false));
    EXPECT_FALSE(recovery.network_changed(true));
}

TEST(LoadRecovery, ACrashIsRetriedOnRequestAndTheThirdWithinAMinuteEndsTheRun) {
    LoadRecovery recovery("https://jeu.example/");
    const auto t = LoadRecovery::Clock::time_point{} + 1000s;
    auto first = recovery.crashed("crash", t);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, LoadFailureKind::Crashed);
    EXPECT_FALSE(first->retry_in_seconds);  // the page may crash again: the player decides
    EXPECT_TRUE(recovery.crashed("crash", t + 30s));
    // The third crash at 59 seconds is still within a minute of the first. The empty result tells
    // the caller to end the run.
    EXPECT_FALSE(recovery.crashed("crash", t + 59s));
}

TEST(LoadRecovery, CrashesFurtherApartThanAMinuteNeverEndTheRun) {
    LoadRecovery recovery("https://jeu.example/");
    auto t = LoadRecovery::Clock::time_point{} + 1000s;
    // At steps of 31 seconds the third crash comes 62 seconds after the first, just outside the
    // minute.
    for (int i = 0; i < 10; ++i, t += 31s) EXPECT_TRUE(recovery.crashed("crash", t)) << i;
}

TEST(WindowKeys, Table) {
    struct Case {
        const char* name;
        // Filled by position: two readings of the key, then Ctrl, Shift, Alt and Super; what is
        // left out keeps its default. Either reading may match: "=" counts as plus through the
        // second, and so does AZERTY's 0 key. "Super+0" also holds Ctrl, so that Super alone is
        // what turns a zoom reset into nothing. Shift is accepted with Ctrl+R but not with
        // Alt+Left.
        KeyPress press;
        WindowCommand command;
    } const cases[] = {
        {"F5", {Key::F5}, WindowCommand::Reload},
        {"Ctrl+F5", {Key::F5, Key::Other, true}, WindowCommand::Reload},
        {"Ctrl+R", {Key::R, Key::R, true}, WindowCommand::Reload},
        {"Ctrl+Shift+R", {Key::R, Key::R, true, true}, WindowCommand::Reload},
        {"R alone types", {Key::R, Key::R}, WindowCommand::None},
        {"Ctrl+plus", {Key::Plus, Key::Plus, true}, WindowCommand::ZoomIn},
        {"Ctrl+= (plus unshifted)", {Key::Equal, Key::Plus, true}, WindowCommand::ZoomIn},
        {"Ctrl+minus", {Key::Minus, Key::Other, true}, WindowCommand::ZoomOut},
        {"Ctrl+0", {Key::Digit0, Key::Other, true}, WindowCommand::ZoomReset},
        {"Ctrl on AZERTY's 0 key (à)", {Key::Other, Key::Digit0, true}, WindowCommand::ZoomReset},
        {"Alt+F5 is the system's", {Key::F5, Key::Other, false, false, true}, WindowCommand::None},
        {"Ctrl+Alt+R", {Key::R, Key::R, true, false, true}, WindowCommand::None},
        {"Super+0", {Key::Digit0, Key::Other, true, false, false, true}, WindowCommand::None},
        {"0 alone types", {Key::Digit0}, WindowCommand::None},
        {"Ctrl+other", {Key::Other, Key::Other, true}, WindowCommand::None},
        {"Alt+Left", {Key::Left, Key::Left, false, false, true}, WindowCommand::GoBack},
        {"Left alone moves the caret", {Key::Left, Key::Left}, WindowCommand::None},
        {"Ctrl+Alt+Left is the desktop's",
         {Key::Left, Key::Left, true, false, true},
         WindowCommand::None},
        {"Alt+Shift+Left", {Key::Left, Key::Left, false, true, true}, WindowCommand::None},
        {"the keyboard's Back key", {Key::BrowserBack}, WindowCommand::GoBack},
    };
    for (const auto& c : cases) EXPECT_EQ(window_command_for(c.press), c.command) << c.name;
}

TEST(WindowKeys, TheMousesBackButtonGoesBack) {
    EXPECT_EQ(window_command_for(MouseButton::Back), WindowCommand::GoBack);
    EXPECT_EQ(window_command_for(MouseButton::Other), WindowCommand::None);
}

TEST(WindowKeys, ZoomFollowsTheStepsAndStopsAtTheEnds) {
    // A step goes to the nearest listed zoom in its direction, not by a fixed amount: from 1.17 it
    // leads to 1.25 or 1.1. At 5.0 and 0.25 the value stays as it is.
    EXPECT_DOUBLE_EQ(zoom_after(WindowCommand::ZoomIn, 1.0), 1.1);
    EXPECT_DOUBLE_EQ(zoom_after(WindowCommand::ZoomOut, 1.0), 0.9);
    EXPECT_DOUBLE_EQ(zoom_after(WindowCommand::ZoomIn, 1.17), 1.25);  // between two steps
    EXPECT_DOUBLE_EQ(zoom_after(WindowCommand::ZoomOut, 1.17), 1.1);
    EXPECT_DOUBLE_EQ(zoom_after(WindowCommand::ZoomIn, 5.0), 5.0);
    EXPECT_DOUBLE_EQ(zoom_after(WindowCommand::ZoomOut, 0.25), 0.25);
    EXPECT_DOUBLE_EQ(zoom_after(WindowCommand::ZoomReset, 3.0), 1.0);
    double zoom = 1.0;
    // Each result is fed back in, so a zoom that already sits on a step must move on to the next
    // one. Three steps down from 1.0 end at 0.75.
    for (int i = 0; i < 3; ++i) zoom = zoom_after(WindowCommand::ZoomOut, zoom);
    EXPECT_NEAR(zoom, 0.75, 1e-9);
}

}  // namespace
}  // namespace shell
