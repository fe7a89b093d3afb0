/*
 * Checks how target_is_path tells a file path from an address, by looking for a scheme at the
 * start of the target.
 */
#include <gtest/gtest.h>

#include "shell/service.h"

namespace shell {
namespace {

TEST(ServiceHost, ATargetWithoutASchemeOfTwoLettersOrMoreIsAPath) {
    // One letter before the colon is a drive, and a scheme cannot begin with a digit or a dot.
    struct Case {
        const char* target;
        bool path;
    } const cases[] = {
        {"/home/joueur/partie.sav", true},
        {"partie.sav", true},
        {"", true},
        {"C:\\Users\\joueur", true},  // a drive, not a scheme
        {"c:/Users", true},
        {"./a:b", true},
        {"1a:b", true},
        {"https://jeu.example/", false},
        {"mailto:joueur@example.com", false},
        {"web+ostrelia:x", false},
        {"x-y.z:1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(target_is_path(c.target), c.path) << c.target;
}

}  // namespace
}  // namespace shell
