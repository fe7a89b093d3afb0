/*
 * Checks when a failure message would disappear with its console: only if standard error is a
 * console and this process is the sole one attached to it.
 */
#include "shell/report.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

struct ConsoleCase {
    const char* what;
    bool error_is_console;
    std::size_t processes;
    bool vanishes;
};

TEST(FailureReport, VanishesOnlyWithAConsoleOfItsOwn) {
    // A process count of 0 stands for no answer, and is not taken for a console of its own.
    const ConsoleCase cases[] = {
        {"started from the desktop: its own console", true, 1, true},
        {"started from a command prompt, which shares the console", true, 2, false},
        {"standard error redirected to a file or pipe", false, 1, false},
        {"no console at all", false, 0, false},
        {"the console's process list could not be read", true, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::failure_vanishes_with_console(c.error_is_console, c.processes), c.vanishes)
            << c.what;
    }
}

}  // namespace
