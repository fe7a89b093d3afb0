// The environment of the processes the client starts: WebKit's children get the libraries named
// to them after whatever LD_PRELOAD the client was given; programs started for the player get
// exactly what the client was given.
#include "launch_environment.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "loaded_libraries.h"
#include "system_host.h"

namespace {

using shell::gtk::GCharPtr;
using shell::gtk::LaunchEnvironment;
using shell::gtk::loaded_library;
using shell::gtk::SystemHost;

constexpr char VOICE_LIBRARY[] = "libflite_cmu_time_awb.so.1";

std::optional<std::string> preload_in(const gchar* const* environment) {
    const gchar* value = g_environ_getenv(const_cast<gchar**>(environment), "LD_PRELOAD");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Sets LD_PRELOAD as the client would be given it, and puts the test's own back afterwards.
class GivenPreload {
  public:
    explicit GivenPreload(const std::optional<std::string>& given) {
        if (const char* own = std::getenv("LD_PRELOAD")) own_.emplace(own);
        set(given);
    }
    ~GivenPreload() { set(own_); }
    GivenPreload(const GivenPreload&) = delete;
    GivenPreload& operator=(const GivenPreload&) = delete;

  private:
    static void set(const std::optional<std::string>& value) {
        if (value) {
            g_setenv("LD_PRELOAD", value->c_str(), TRUE);
        } else {
            g_unsetenv("LD_PRELOAD");
        }
    }
    std::optional<std::string> own_;
};

// The client given no LD_PRELOAD, or one naming a library every process here has loaded.
std::optional<std::string> given_case(bool with_preload) {
    return with_preload ? loaded_library("libglib-2.0.so") : std::nullopt;
}

class LaunchEnvironmentTest : public testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(GivenPreload, LaunchEnvironmentTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "given" : "none"; });

TEST_P(LaunchEnvironmentTest, ChildrenOfTheEngineGetTheVoiceLibraryAfterWhatWasGiven) {
    const auto given = given_case(GetParam());
    ASSERT_EQ(given.has_value(), GetParam());
    GivenPreload preload(given);
    LaunchEnvironment environment;
    environment.preload_voice_library();
    environment.preload_gl_compiler();  // no GL driver in this process: nothing more

    const char* children = std::getenv("LD_PRELOAD");
    ASSERT_NE(children, nullptr);
    std::string expected = given.value_or("");
    if (auto voice = loaded_library(VOICE_LIBRARY)) {  // a WebKitGTK that links the voice
        expected += (expected.empty() ? "" : ":") + *voice;
    }
    EXPECT_EQ(children, expected);

    environment.preload_voice_library();  // named once, however often asked
    EXPECT_STREQ(std::getenv("LD_PRELOAD"), expected.c_str());
}

TEST_P(LaunchEnvironmentTest, ProgramsForThePlayerGetTheGivenEnvironment) {
    const auto given = given_case(GetParam());
    GivenPreload preload(given);
    LaunchEnvironment environment;
    environment.preload_voice_library();

    auto spawned = environment.given_environment();
    EXPECT_EQ(preload_in(spawned.get()), given);
    EXPECT_NE(g_environ_getenv(spawned.get(), "PATH"), nullptr) << "the rest is passed on";

    auto context = environment.launch_context();
    shell::gtk::GStrvPtr launched(g_app_launch_context_get_environment(context.get()));
    EXPECT_EQ(preload_in(launched.get()), given);
}

// The whole way through GIO: a program the player's page names to open a file with.
TEST_P(LaunchEnvironmentTest, AProgramOpenedWithGetsTheGivenPreload) {
    const auto given = given_case(GetParam());
    GivenPreload preload(given);
    LaunchEnvironment environment;
    environment.preload_voice_library();
    SystemHost host([](int) {}, environment);

    GCharPtr folder(g_dir_make_tmp("launch-environment-XXXXXX", nullptr));
    ASSERT_TRUE(folder);
    const std::string record = std::string(folder.get()) + "/preload";
    const std::string program = "/bin/sh -c 'printf %s \"${LD_PRELOAD-unset}\" > " + record +
                                ".part && mv " + record + ".part " + record + "'";
    ASSERT_TRUE(host.open_with_system(folder.get(), program));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!g_file_test(record.c_str(), G_FILE_TEST_EXISTS) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(record);
    std::stringstream seen;
    seen << in.rdbuf();
    EXPECT_EQ(seen.str(), given.value_or("unset"));
    g_remove(record.c_str());
    g_rmdir(folder.get());
}

}  // namespace
