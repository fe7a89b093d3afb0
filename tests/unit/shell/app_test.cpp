/*
 * Drives an App from builder to exit status against a fake back end. Services are initialised
 * while the app is built; the setup hook, which opens the windows, runs only inside run(), so its
 * errors appear in the run's result and not in the build's. The fake back end works on a state
 * object that each test keeps, setting exit codes, errors and loop events there and reading the
 * opened windows and quit code back. The last test takes LoopExit alone, without an app.
 */
#include "shell/app.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_backend.h"
#include "shell/app_service.h"

namespace shell {
namespace {

// Writes each initialisation into a log owned by the test. The log is held by reference, so tests
// declare it before the builder and the app, which keeps it alive longer than the service.
class RecordingService final : public Service {
  public:
    RecordingService(std::string key, std::vector<std::string>& log,
                     std::optional<std::string> error = {})
        : key_(std::move(key)), log_(log), error_(std::move(error)) {}
    std::string_view key() const override { return key_; }
    Result<> initialize(ServiceHost&) override {
        // Logged before the error is returned, so a service that fails still shows that it was
        // reached.
        log_.push_back("init " + key_);
        if (error_) return Failure{*error_};
        return {};
    }
    // The key is part of the text, so a window's script list shows which service each script came
    // from.
    std::vector<std::string> page_scripts() const override { return {"script of " + key_}; }
    CommandResult invoke(const CommandCall&) override { return nlohmann::json(); }

  private:
    std::string key_;
    std::vector<std::string>& log_;
    std::optional<std::string> error_;
};

// Has the signature of a setup hook, so tests pass it directly; a window that cannot be built
// hands its failure on unchanged.
Result<> open_main_window(App& app) {
    auto window = app.window("main", *weburl::parse("about:blank")).build();
    if (!window) return window.error();
    return {};
}

// Fills the page API with three recognisable texts, whose order and presence the window tests
// check.
ClientContext context_with_page_api() {
    ClientContext context;
    context.page_api_scripts = {"core", "opener member", "process member"};
    return context;
}

TEST(App, InitialisesServicesInOrderThenRunsTheSetupHook) {
    std::vector<std::string> log;
    FakeBackendState state;
    AppBuilder builder;
    builder.service(std::make_unique<RecordingService>("process", log))
        .service(std::make_unique<RecordingService>("opener", log))
        .setup([&](App& app) -> Result<> {
            log.push_back("setup");
            // Services can already be looked up by key inside the hook; an unknown key gives null
            // instead of ending the process.
            EXPECT_NE(app.service("opener"), nullptr);
            EXPECT_EQ(app.service("missing"), nullptr);
            return {};
        });
    auto app = builder.build(context_with_page_api(), fake_backend_factory(state));
    ASSERT_TRUE(app) << app.error().description;
    // No "setup" entry yet: building initialises the services in the order they were added and
    // leaves the hook for run().
    EXPECT_EQ(log, (std::vector<std::string>{"init process", "init opener"}));
    // Set after the build and still returned by run(), so the code is taken from the shared state
    // when the loop ends.
    state.exit_code = 7;
    auto status = (*app)->run();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 7);
    EXPECT_EQ(log.back(), "setup");
}

TEST(App, ThePlatformsAppServiceIsThereUnlessTheApplicationBringsOne) {
    std::vector<std::string> log;
    FakeBackendState state;
    auto plain = AppBuilder().build(context_with_page_api(), fake_backend_factory(state));
    ASSERT_TRUE(plain) << plain.error().description;
    EXPECT_NE((*plain)->service_as<AppService>("app"), nullptr);

    FakeBackendState other_state;
    AppBuilder builder;
    builder.service(std::make_unique<RecordingService>("app", log));
    auto own = builder.build(context_with_page_api(), fake_backend_factory(other_state));
    ASSERT_TRUE(own) << own.error().description;
    EXPECT_NE((*own)->service_as<RecordingService>("app"), nullptr);
    // One entry shows that the application's own service was initialised, and the typed lookup
    // above shows that it is the one found under the key.
    EXPECT_EQ(log, (std::vector<std::string>{"init app"}));
}

TEST(App, AServiceThatFailsStopsTheBuild) {
    std::vector<std::string> log;
    FakeBackendState state;
    AppBuilder builder;
    builder.service(std::make_unique<RecordingService>("opener", log, "no handler table"));
    auto app = builder.build(ClientContext{}, fake_backend_factory(state));
    ASSERT_FALSE(app);
    // The failing service's key is put before its text, so the message tells which service stopped
    // the build.
    EXPECT_EQ(app.error().description, "service opener: no handler table");
}

TEST(App, ABackendThatCannotStartStopsTheBuild) {
    AppBuilder builder;
    auto app =
        builder.build(ClientContext{}, [](const BackendSetup&) -> Result<std::unique_ptr<Backend>> {
            return Failure{FailureKind::NoDisplay, "no display"};
        });
    ASSERT_FALSE(app);
    // The kind passes through the build unchanged, so a caller can tell a missing display from
    // other failures.
    EXPECT_EQ(app.error().kind, FailureKind::NoDisplay);
}

TEST(App, SetupHookErrorsArePrefixed) {
    FakeBackendState state;
    AppBuilder builder;
    builder.setup([](App&) -> Result<> { return Failure{"boom"}; });
    auto app = builder.build(ClientContext{}, fake_backend_factory(state));
    // The build succeeds although the hook will fail, because the hook has not run yet.
    ASSERT_TRUE(app);
    auto status = (*app)->run();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().description,
              "Failed to setup app: error encountered during setup hook: boom");
}

TEST(App, SetupHookErrorsReportedAsIsKeepTheirText) {
    FakeBackendState state;
    AppBuilder builder;
    // The worded mark is what keeps the prefix away: the previous test's plain "boom" gets it,
    // this text does not.
    builder.setup([](App&) -> Result<> { return Failure::already_worded("own message: why"); });
    auto app = builder.build(ClientContext{}, fake_backend_factory(state));
    ASSERT_TRUE(app);
    auto status = (*app)->run();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().description, "own message: why");
}

TEST(App, WindowsGetEveryPageScriptAndUniqueLabels) {
    std::vector<std::string> log;
    FakeBackendState state;
    AppBuilder builder;
    builder.service(std::make_unique<RecordingService>("opener", log));
    builder.setup([](App& app) -> Result<> {
        auto first = app.window("main", *weburl::parse("https://example.com/"))
                         .title("T")
                         .inner_size(10, 20)
                         .min_inner_size(5, 6)
                         .center()
                         .prevent_overflow_with_margin(3)
                         .initialization_script_for_main_frame("marker")
                         .build();
        EXPECT_TRUE(first);
        // The label is taken by the window just built, so this one is refused and never reaches
        // the back end; an empty label is refused as well. That is why one window is counted
        // below.
        auto again = app.window("main", *weburl::parse("https://example.com/")).build();
        EXPECT_FALSE(again);
        if (!again) {
            EXPECT_EQ(again.error().description, "a window with the label `main` already exists");
        }
        EXPECT_FALSE(app.window("", *weburl::parse("about:blank")).build());
        return {};
    });
    auto app = builder.build(context_with_page_api(), fake_backend_factory(state));
    ASSERT_TRUE(app);
    // The hook, and with it the expectations inside it, runs here; the recorded windows can be
    // read only afterwards.
    ASSERT_TRUE((*app)->run());
    ASSERT_EQ(state.windows.size(), 1u);
    const WindowSpec& window_spec = state.windows[0];
    EXPECT_EQ(window_spec.title, "T");
    EXPECT_EQ(window_spec.inner_size, (Size{10, 20}));
    EXPECT_EQ(window_spec.min_inner_size, (Size{5, 6}));
    EXPECT_TRUE(window_spec.center);
    EXPECT_EQ(window_spec.overflow_margin, 3);
    EXPECT_EQ(window_spec.main_frame_scripts, (std::vector<std::string>{"marker"}));
    // The page API scripts come first, in their given order, then those of the services. The
    // main-frame script "marker" is kept in a list of its own and must not show up here.
    EXPECT_EQ(
        state.all_frame_scripts[0],
        (std::vector<std::string>{"core", "opener member", "process member", "script of opener"}));
}

TEST(App, PageApiOffLeavesOnlyServiceScripts) {
    std::vector<std::string> log;
    FakeBackendState state;
    ClientContext context = context_with_page_api();
    // The context still carries its three page API scripts; the switch alone must keep them out of
    // the window.
    context.config.page_api = false;
    AppBuilder builder;
    builder.service(std::make_unique<RecordingService>("opener", log));
    builder.setup(open_main_window);
    auto app = builder.build(std::move(context), fake_backend_factory(state));
    ASSERT_TRUE(app);
    ASSERT_TRUE((*app)->run());
    EXPECT_EQ(state.all_frame_scripts.at(0), (std::vector<std::string>{"script of opener"}));
}

TEST(App, AWindowTheBackEndCannotBuildIsAnError) {
    FakeBackendState state;
    // Makes the fake fail when a window is opened. The failure comes back through the hook and
    // therefore carries the hook's prefix.
    state.open_error = "web view unavailable";
    AppBuilder builder;
    builder.setup(open_main_window);
    auto app = builder.build(ClientContext{}, fake_backend_factory(state));
    ASSERT_TRUE(app);
    auto status = (*app)->run();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().description,
              "Failed to setup app: error encountered during setup hook: web view unavailable");
}

// What ends a run, told by the back end's events.
struct LifecycleCase {
    const char* name;
    std::vector<const char*> extra_windows;
    // Run by the fake back end in place of a real loop, with the events a real one would report.
    std::function<void(BackendEvents&)> in_loop;
    std::optional<int> status;           // a status, or else:
    std::optional<FailureKind> failure;  // a failure of this kind
};

TEST(App, DecidesWhatEndsTheRun) {
    const LifecycleCase cases[] = {
        {"the last window closed", {}, [](BackendEvents& e) { e.window_closed("main"); }, 0, {}},
        {"one of two windows closed: the loop runs on, the back end's code stands",
         {"second"},
         [](BackendEvents& e) { e.window_closed("second"); },
         7,
         {}},
        {"both of two windows closed",
         {"second"},
         [](BackendEvents& e) {
             // After this first close "main" is still open, so nothing ends yet; the second close
             // leaves no window and gives status 0.
             e.window_closed("second");
             e.window_closed("main");
         },
         0,
         {}},
        {"the web engine failed",
         {},
         [](BackendEvents& e) { e.engine_failed(Failure{FailureKind::WebProcessCrashed}); },
         {},
         FailureKind::WebProcessCrashed},
        {"the first failure counts",
         {},
         [](BackendEvents& e) {
             // The later close and the crash must not replace this one: the run reports out of
             // memory, neither status 0 nor the crash.
             e.engine_failed(Failure{FailureKind::WebProcessOutOfMemory});
             e.window_closed("main");
             e.engine_failed(Failure{FailureKind::WebProcessCrashed});
         },
         {},
         FailureKind::WebProcessOutOfMemory},
    };
    for (const auto& c : cases) {
        FakeBackendState state;
        // 7 is the back end's own code. A case that ends with 7 shows that App asked for no exit,
        // one that ends with 0 that closing the last window did.
        state.exit_code = 7;
        state.in_loop = c.in_loop;
        AppBuilder builder;
        builder.setup([&](App& app) -> Result<> {
            // Opens "main" first, as each case counts on it; a failure ends the hook at once.
            if (auto opened = open_main_window(app); !opened) return opened;
            for (const char* label : c.extra_windows) {
                if (auto w = app.window(label, *weburl::parse("about:blank")).build(); !w) {
                    return w.error();
                }
            }
            return {};
        });
        auto app = builder.build(ClientContext{}, fake_backend_factory(state));
        ASSERT_TRUE(app) << c.name;
        auto status = (*app)->run();
        // Each case sets either a status or a failure kind, and the one that is set picks the
        // checks.
        if (c.status) {
            ASSERT_TRUE(status) << c.name;
            EXPECT_EQ(*status, *c.status) << c.name;
        } else {
            ASSERT_FALSE(status) << c.name;
            EXPECT_EQ(status.error().kind, *c.failure) << c.name;
            // On an engine failure the loop is also told to quit, with code 101.
            EXPECT_EQ(state.quit_code, 101) << c.name;
        }
    }
}

TEST(App, AnEngineThatCannotGoOnEndsTheProcessWithTheClientsWordsAnd101) {
    // Kept in a lambda because EXPECT_EXIT runs it in a child process: the app is built and ended
    // there, and the test process goes on.
    const auto run_until_fatal = [] {
        FakeBackendState state;
        state.in_loop = [](BackendEvents& e) {
            e.engine_failed_fatally(Failure{FailureKind::EngineFatalError, "WebKit: no process"});
        };
        AppBuilder builder;
        // The added "worded: " proves that the message printed at the end went through this
        // function.
        builder.failure_wording(
            [](const Failure& failure) { return "worded: " + failure.description; });
        auto app = builder.build(ClientContext{}, fake_backend_factory(state));
        (void)(*app)->run();
    };
    EXPECT_EXIT(run_until_fatal(), ::testing::ExitedWithCode(101), "worded: WebKit: no process");
}

// The loop's end that both back ends keep: the first code counts, and an early quit is kept for
// the loop about to start.
TEST(LoopExit, TheFirstQuitCountsAndAnEarlyOneEndsTheLoopAtOnce) {
    LoopExit running;
    // start() answers whether a quit is already waiting, so false means that the loop should run.
    EXPECT_FALSE(running.start());
    // quit() is true only when there is a running loop to stop and this is the first request; code
    // 4 after it is dropped, so finish() gives 3.
    EXPECT_TRUE(running.quit(3));  // stop the loop now
    EXPECT_FALSE(running.quit(4));
    EXPECT_EQ(running.finish(), 3);
    EXPECT_FALSE(running.quit(5));  // a window closing as the loop winds down

    LoopExit early;
    EXPECT_FALSE(early.quit(7));  // nothing runs yet
    // True because 7 was kept from before the start: the loop must not be entered, and finish()
    // still gives 7.
    EXPECT_TRUE(early.start());
    EXPECT_EQ(early.finish(), 7);

    LoopExit never_quit;
    EXPECT_FALSE(never_quit.start());
    // A loop that ends without any quit counts as success.
    EXPECT_EQ(never_quit.finish(), 0);
}

}  // namespace
}  // namespace shell
