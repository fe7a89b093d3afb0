#include "shell/app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_backend.h"

namespace shell {
namespace {

class RecordingService final : public Service {
  public:
    RecordingService(std::string key, std::vector<std::string>& log,
                     std::optional<std::string> error = {})
        : key_(std::move(key)), log_(log), error_(std::move(error)) {}
    std::string_view key() const override { return key_; }
    std::optional<std::string> initialize(ServiceHost&) override {
        log_.push_back("init " + key_);
        return error_;
    }
    std::vector<std::string> page_scripts() const override { return {"script of " + key_}; }
    CommandOutcome invoke(const CommandCall&) override { return CommandOutcome::success(); }

  private:
    std::string key_;
    std::vector<std::string>& log_;
    std::optional<std::string> error_;
};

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
        .setup([&](App& app) -> std::optional<std::string> {
            log.push_back("setup");
            EXPECT_NE(app.service("opener"), nullptr);
            EXPECT_EQ(app.service("missing"), nullptr);
            return std::nullopt;
        });
    auto app = builder.build(context_with_page_api(), fake_backend_factory(state));
    ASSERT_TRUE(app) << app.error().description;
    EXPECT_EQ(log, (std::vector<std::string>{"init process", "init opener"}));
    state.exit_code = 7;
    auto status = (*app)->run();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 7);
    EXPECT_EQ(log.back(), "setup");
}

TEST(App, AServiceThatFailsStopsTheBuild) {
    std::vector<std::string> log;
    FakeBackendState state;
    AppBuilder builder;
    builder.service(std::make_unique<RecordingService>("opener", log, "no handler table"));
    auto app = builder.build(ClientContext{}, fake_backend_factory(state));
    ASSERT_FALSE(app);
    EXPECT_EQ(app.error().description, "service opener: no handler table");
}

TEST(App, ABackendThatCannotStartStopsTheBuild) {
    AppBuilder builder;
    auto app = builder.build(ClientContext{},
                             [](const BackendSetup&) -> weburl::Expected<std::unique_ptr<Backend>> {
                                 return weburl::Error{"no display"};
                             });
    ASSERT_FALSE(app);
    EXPECT_EQ(app.error().description, "no display");
}

TEST(App, SetupHookErrorsArePrefixed) {
    FakeBackendState state;
    AppBuilder builder;
    builder.setup([](App&) -> std::optional<std::string> { return std::string("boom"); });
    auto app = builder.build(ClientContext{}, fake_backend_factory(state));
    ASSERT_TRUE(app);
    auto status = (*app)->run();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().description,
              "Failed to setup app: error encountered during setup hook: boom");
}

TEST(App, SetupHookErrorsReportedAsIsKeepTheirText) {
    FakeBackendState state;
    AppBuilder builder;
    builder.setup([](App&) -> std::optional<SetupError> {
        return SetupError::reported_as_is("own message: why");
    });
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
    builder.setup([](App& app) -> std::optional<std::string> {
        auto first = app.window("main", *weburl::parse("https://example.com/"))
                         .title("T")
                         .inner_size(10, 20)
                         .min_inner_size(5, 6)
                         .center()
                         .prevent_overflow_with_margin(3)
                         .initialization_script_for_main_frame("marker")
                         .build();
        EXPECT_TRUE(first);
        auto again = app.window("main", *weburl::parse("https://example.com/")).build();
        EXPECT_FALSE(again);
        if (!again) {
            EXPECT_EQ(again.error().description, "a window with the label `main` already exists");
        }
        EXPECT_FALSE(app.window("", *weburl::parse("about:blank")).build());
        return std::nullopt;
    });
    auto app = builder.build(context_with_page_api(), fake_backend_factory(state));
    ASSERT_TRUE(app);
    ASSERT_TRUE((*app)->run());
    ASSERT_EQ(state.windows.size(), 1u);
    const WindowSpec& window_spec = state.windows[0];
    EXPECT_EQ(window_spec.title, "T");
    EXPECT_EQ(window_spec.inner_size, (Size{10, 20}));
    EXPECT_EQ(window_spec.min_inner_size, (Size{5, 6}));
    EXPECT_TRUE(window_spec.center);
    EXPECT_EQ(window_spec.overflow_margin, 3);
    EXPECT_EQ(window_spec.main_frame_scripts, (std::vector<std::string>{"marker"}));
    EXPECT_EQ(
        state.all_frame_scripts[0],
        (std::vector<std::string>{"core", "opener member", "process member", "script of opener"}));
}

TEST(App, PageApiOffLeavesOnlyServiceScripts) {
    std::vector<std::string> log;
    FakeBackendState state;
    ClientContext context = context_with_page_api();
    context.config.page_api = false;
    AppBuilder builder;
    builder.service(std::make_unique<RecordingService>("opener", log));
    builder.setup([](App& app) -> std::optional<std::string> {
        auto w = app.window("main", *weburl::parse("about:blank")).build();
        return w ? std::nullopt : std::optional<std::string>(w.error().description);
    });
    auto app = builder.build(std::move(context), fake_backend_factory(state));
    ASSERT_TRUE(app);
    ASSERT_TRUE((*app)->run());
    EXPECT_EQ(state.all_frame_scripts.at(0), (std::vector<std::string>{"script of opener"}));
}

TEST(App, AWindowTheBackEndCannotBuildIsAnError) {
    FakeBackendState state;
    state.open_error = "web view unavailable";
    AppBuilder builder;
    builder.setup([](App& app) -> std::optional<std::string> {
        auto w = app.window("main", *weburl::parse("about:blank")).build();
        return w ? std::nullopt : std::optional<std::string>(w.error().description);
    });
    auto app = builder.build(ClientContext{}, fake_backend_factory(state));
    ASSERT_TRUE(app);
    auto status = (*app)->run();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().description,
              "Failed to setup app: error encountered during setup hook: web view unavailable");
}

}  // namespace
}  // namespace shell
