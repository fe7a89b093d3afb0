/*
 * Tests the client's start-up pieces without a real window or web engine. run_setup builds an App
 * on a fake backend with setup_game_window as its setup hook, runs it, and gives back the error
 * text if there is one; the tests then read the window specification and opened URLs from the
 * backend's state. The other tests cover the marker script, the thread that runs a body on a stack
 * of a chosen size, and the French wording of each failure kind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

#include "client.h"
#include "fake_backend.h"
#include "ostrelia/game_host.h"
#include "shell/opener_service.h"

namespace ostrelia {
namespace {

// Pins the script byte for byte, line breaks and indentation included, so any edit to it, even of
// white space, must be repeated here.
TEST(NativeMarker, IsTheExactText) {
    EXPECT_EQ(NATIVE_MARKER_SCRIPT.size(), 144u);
    EXPECT_EQ(std::string(NATIVE_MARKER_SCRIPT),
              "\n    window.__TOLVA_NATIVE__ = true;\n    if (document.documentElement) {\n        "
              "document.documentElement.dataset.tolvaClient = 'native';\n    }\n");
    EXPECT_EQ(NATIVE_MARKER_SCRIPT.back(), '\n');
}

// The application stays alive in `app`: the window's handler holds a handle to it.
std::optional<std::string> run_setup(FakeBackendState& state, std::string_view host,
                                     std::unique_ptr<shell::App>& app_out) {
    // Reports main as closed from inside the loop, standing in for the player closing the window,
    // so that run() has an end to reach.
    state.in_loop = [](shell::BackendEvents& events) { events.window_closed("main"); };
    shell::AppBuilder builder;
    builder.service(std::make_unique<shell::OpenerService>(
        shell::OpenerOptions{.intercept_link_clicks = true}));
    // The hook keeps its own copy of the host, because the string_view parameter does not own its
    // text.
    builder.setup(
        [host = std::string(host)](shell::App& app) { return setup_game_window(app, host); });
    auto app = builder.build(shell::ClientContext{}, fake_backend_factory(state));
    if (!app) return app.error().description;
    // Handed to the caller before run(), so the application outlives this function even when run()
    // fails, and the handler stored in state.windows can still be called.
    app_out = std::move(*app);
    auto status = app_out->run();
    if (!status) return status.error().description;
    return std::nullopt;
}

TEST(SetupGameWindow, OpensMainOnTheGameUrl) {
    // The state is declared before app in these tests, so the application is destroyed first,
    // while the state its backend uses still exists.
    FakeBackendState state;
    std::unique_ptr<shell::App> app;
    ASSERT_EQ(run_setup(state, "ostrelia.tolva.fr", app), std::nullopt);
    ASSERT_EQ(state.windows.size(), 1u);
    const shell::WindowSpec& w = state.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url.serialize(), "https://ostrelia.tolva.fr/launcher.php?client=native");
    EXPECT_EQ(w.title, "Tolva Marvolen : Ostrelia");
    EXPECT_EQ(w.inner_size, (shell::Size{1360, 860}));
    EXPECT_EQ(w.min_inner_size, (shell::Size{360, 640}));
    EXPECT_TRUE(w.center);
    EXPECT_EQ(w.overflow_margin, 0);
    // Exactly one script is given to the main frame: the native marker, unchanged.
    EXPECT_EQ(w.main_frame_scripts, (std::vector<std::string>{std::string(NATIVE_MARKER_SCRIPT)}));
    ASSERT_TRUE(w.on_navigation);
    // The handler is called by hand, after the loop has ended, to show that the navigation policy
    // is wired to this window and host: the game page loads, while the mail address is refused and
    // reaches the opener, giving the single entry counted below.
    EXPECT_TRUE(w.on_navigation(*weburl::parse("https://ostrelia.tolva.fr/jeu")));
    EXPECT_FALSE(w.on_navigation(*weburl::parse("mailto:a@b")));
    EXPECT_EQ(state.host.opened.size(), 1u);
}

// Ties two generated constants together: the URL that setup builds from GAME_HOST must equal
// GAME_URL, so changing how either is formed fails here.
TEST(SetupGameWindow, OnTheBuiltInHostOpensTheGeneratedGameUrl) {
    FakeBackendState state;
    std::unique_ptr<shell::App> app;
    ASSERT_EQ(run_setup(state, ostrelia::GAME_HOST, app), std::nullopt);
    ASSERT_EQ(state.windows.size(), 1u);
    EXPECT_EQ(state.windows[0].url.serialize(), ostrelia::GAME_URL);
}

// A space cannot stand in a URL host, so the game URL fails to parse inside the setup hook; the
// error has to come out through run_setup and no window may have been created.
TEST(SetupGameWindow, AGameHostThatDoesNotParseStopsWithItsMessage) {
    FakeBackendState state;
    std::unique_ptr<shell::App> app;
    auto error = run_setup(state, "bad host", app);
    ASSERT_TRUE(error);
    // Its own message, not the platform's report of a failed hook.
    EXPECT_EQ(error->rfind("URL du jeu invalide: ", 0), 0u) << *error;
    // Strictly longer than the prefix: the cause must follow it.
    EXPECT_GT(error->size(), std::string_view("URL du jeu invalide: ").size()) << *error;
    EXPECT_TRUE(state.windows.empty());
}

// Asks for 0x800000 bytes, which is 8 MiB, and has the body put 6 MiB on its stack. The locals are
// captured by reference and read right after the call, so the call must return only once the body
// has finished.
TEST(StackThread, RunsTheBodyWithTheStackAsked) {
    std::thread::id body_thread;
    bool ran = false;
    auto ran_there = run_on_thread_with_stack(0x800000, [&] {
        ran = true;
        body_thread = std::this_thread::get_id();
        // Volatile keeps the compiler from dropping the writes; touching both ends makes the body
        // really reach across the whole array.
        volatile char big[6 * 1024 * 1024];  // more than a default 1 MiB stack holds
        big[0] = 1;
        big[sizeof big - 1] = 2;
    });
    EXPECT_TRUE(ran_there);
    EXPECT_TRUE(ran);
    EXPECT_NE(body_thread, std::this_thread::get_id());
}

// Windows rounds any stack size up to its allocation granularity: no size is impossible there.
#ifndef _WIN32
TEST(StackThread, AnImpossibleStackIsAnError) {
    // One byte is below the smallest stack that POSIX threads accept, so the thread cannot be
    // created as asked: the call must give a described error and must not run the body on some
    // other stack.
    bool ran = false;
    auto ran_there = run_on_thread_with_stack(1, [&] { ran = true; });
    ASSERT_FALSE(ran_there);
    EXPECT_FALSE(ran_there.error().description.empty());
    EXPECT_FALSE(ran);
}
#endif

// Fills the two fields that the Failure constructor calls below do not set: where, a folder or
// file path depending on the kind, and code, a system error number.
shell::Failure failure_with(shell::FailureKind kind, std::string where, std::uint32_t code = 0,
                            std::string description = {}) {
    shell::Failure failure{kind, std::move(description)};
    failure.where = std::move(where);
    failure.code = code;
    return failure;
}

// The platform's neutral reports, in the player's words.
TEST(WordFailure, EachKind) {
    using shell::Failure;
    using Kind = shell::FailureKind;
    // The same kind as the plain missing-module case below, but with a second folder in where: the
    // sentence then adds "et dans ../lib/x".
    const Failure searched_too = failure_with(Kind::EngineModuleMissing, "../lib/x", 0, "m.so");
    // A failure with no kind, or one already worded, passes through unchanged. Elsewhere the
    // sentence comes from the kind, with description, where and code inserted where they help: the
    // loader's error 126 is written in decimal, while codes such as 0x80004005 are written as
    // eight hexadecimal digits.
    const std::pair<Failure, const char*> cases[] = {
        {Failure{"service opener: no table"}, "service opener: no table"},
        {Failure::already_worded("URL du jeu invalide: x"), "URL du jeu invalide: x"},
        {Failure{Kind::NoDisplay, "GTK: no usable display (DISPLAY)"},
         "GTK ne peut pas s'initialiser: aucun affichage utilisable (DISPLAY)"},
        {Failure{Kind::ExecutableFolderUnknown}, "le dossier de l'exécutable est inconnu"},
        {Failure{Kind::EngineModuleMissing, "ostrelia-webext.so"},
         "le module ostrelia-webext.so manque à côté de l'exécutable"},
        {searched_too, "le module m.so manque à côté de l'exécutable et dans ../lib/x"},
        {Failure{Kind::WebProcessCrashed}, "le moteur web s'est arrêté: le processus web a planté"},
        {Failure{Kind::WebProcessOutOfMemory},
         "le moteur web s'est arrêté: le processus web a dépassé sa limite de mémoire"},
        {Failure{Kind::WebProcessTerminated},
         "le moteur web s'est arrêté: le processus web a été arrêté"},
        {Failure{Kind::WebProcessStopped},
         "le moteur web s'est arrêté: le processus web s'est arrêté"},
        {Failure{Kind::EngineFatalError, "WebKit: cannot start the network process"},
         "le moteur web s'est arrêté: WebKit: cannot start the network process"},
        {Failure{Kind::ComUnavailable}, "COM ne peut pas s'initialiser sur le fil principal"},
        {failure_with(Kind::DataFolderUnknown, "LocalAppData"),
         "le dossier LocalAppData est inconnu"},
        {failure_with(Kind::EngineLoaderNotLoaded, "C:\\Jeu\\WebView2Loader.dll", 126,
                      "WebView2Loader.dll"),
         "le fichier WebView2Loader.dll manque à côté de l'exécutable ou ne peut pas être chargé "
         "(C:\\Jeu\\WebView2Loader.dll, erreur 126) ; réinstallez le client"},
        {failure_with(Kind::EngineLoaderInvalid, "C:\\Jeu\\WebView2Loader.dll"),
         "le fichier C:\\Jeu\\WebView2Loader.dll n'est pas le chargeur WebView2 attendu ; "
         "réinstallez le client"},
        {failure_with(Kind::EngineRuntimeMissing, {}, 0x80070002),
         "le runtime Microsoft Edge WebView2 n'est pas installé sur cet ordinateur ; installez "
         "« Microsoft Edge WebView2 Runtime » puis relancez le client (0x80070002)"},
        {failure_with(Kind::EngineRuntimeFailed, {}, 0x80004005),
         "le runtime Microsoft Edge WebView2 ne démarre pas (0x80004005)"},
        {Failure{Kind::EventLoopEndedEarly},
         "la boucle d'événements s'est arrêtée avant le runtime WebView2"},
        {failure_with(Kind::ViewNotCreated, {}, 0x80004005),
         "le runtime WebView2 n'a pas pu créer la vue web (0x80004005)"},
        {failure_with(Kind::ViewNotGiven, {}, 0x80004005),
         "le runtime WebView2 n'a pas donné sa vue web (0x80004005)"},
        {failure_with(Kind::ViewNotPrepared, {}, 0x80070057),
         "la vue web ne peut pas être préparée (0x80070057)"},
        {failure_with(Kind::FirstPageRefused, {}, 0x80070057),
         "la vue web ne peut pas ouvrir l'adresse du jeu (0x80070057)"},
        {Failure{Kind::BrowserProcessExited},
         "le moteur web s'est arrêté: le processus du navigateur WebView2 s'est terminé"},
    };
    for (const auto& [failure, words] : cases) EXPECT_EQ(word_failure(failure), words);
}

}  // namespace
}  // namespace ostrelia
