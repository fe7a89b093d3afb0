/*
 * Checks the wait for the web engine to end, without sleeping. The function under test calls a
 * step again and again with the time left, until the step reports the end or the limit of 5000 ms
 * is used up; here the step moves a fake clock itself.
 */
#include "shell/engine_wind_down.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace shell {
namespace {

using std::chrono::milliseconds;

// A clock that moves only when a step spends time.
struct FakeTime {
    std::chrono::steady_clock::time_point at{};
    // The clock reads this object through its pointer, so the object must outlive the wait.
    WindDownClock clock() {
        return [this] { return at; };
    }
};

struct Case {
    const char* name;
    int ends_after_steps;  // the step that sees the engine ended; 0: never
    milliseconds each_step_spends;
    bool ended_in_time;
    std::vector<milliseconds> times_given;
};

TEST(EngineWindDown, WaitsUntilTheEngineEndsOrTheLimit) {
    // In the hung case steps of 2000 ms are given 5000, 3000 and 1000; the third passes the limit,
    // so no fourth follows.
    const Case cases[] = {
        {"already ended", 1, milliseconds(0), true, {milliseconds(5000)}},
        {"ends on the third wake",
         3,
         milliseconds(100),
         true,
         {milliseconds(5000), milliseconds(4900), milliseconds(4800)}},
        {"hung: ends at the limit",
         0,
         milliseconds(2000),
         false,
         {milliseconds(5000), milliseconds(3000), milliseconds(1000)}},
        {"a step that sleeps its whole time ends the wait",
         0,
         milliseconds(5000),
         false,
         {milliseconds(5000)}},
    };
    for (const auto& c : cases) {
        FakeTime time;
        std::vector<milliseconds> given;
        const bool ended = wind_down_engine(
            [&](milliseconds left) {
                given.push_back(left);
                time.at += c.each_step_spends;
                // The count includes the current step, so 3 ends the wait on the third call and 0
                // never matches.
                return static_cast<int>(given.size()) == c.ends_after_steps;
            },
            milliseconds(5000), time.clock());
        EXPECT_EQ(ended, c.ended_in_time) << c.name;
        EXPECT_EQ(given, c.times_given) << c.name;
    }
}

}  // namespace
}  // namespace shell
