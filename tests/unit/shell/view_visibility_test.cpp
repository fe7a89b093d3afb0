/*
 * Checks how three separate states of a window (mapped, minimised, obscured) combine into one
 * decision: whether its view is active or at rest. Each row feeds a fresh ViewVisibility one
 * change at a time and compares what each call returns. A value comes back only when the decision
 * changes.
 */
#include "shell/view_visibility.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace shell {
namespace {

using Step = std::function<std::optional<ViewActivity>(ViewVisibility&)>;

const Step map = [](ViewVisibility& v) { return v.mapped(true); };
const Step unmap = [](ViewVisibility& v) { return v.mapped(false); };
const Step minimise = [](ViewVisibility& v) { return v.minimised(true); };
const Step restore = [](ViewVisibility& v) { return v.minimised(false); };
const Step cover = [](ViewVisibility& v) { return v.obscured(true); };
const Step uncover = [](ViewVisibility& v) { return v.obscured(false); };

// No value means that the call changed nothing the view has to be told.
const std::optional<ViewActivity> same = std::nullopt;
const std::optional<ViewActivity> hidden = ViewActivity{false, true};
const std::optional<ViewActivity> shown = ViewActivity{true, false};

// steps and told go in pairs: told[i] is what steps[i] must return.
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::optional<ViewActivity>> told;
};

TEST(ViewVisibility, Table) {
    // In the last row, unmapping adds nothing to a view already hidden, but mapping again also
    // forgets that the window was covered, so the view is shown without an uncover step. In the
    // row before it, uncovering alone is not enough while the window is still minimised.
    const Case cases[] = {
        {"first map changes nothing", {map}, {same}},
        {"covered, then uncovered", {cover, uncover}, {hidden, shown}},
        {"unmapped, then mapped", {unmap, map}, {hidden, shown}},
        {"minimised, then restored", {minimise, restore}, {hidden, shown}},
        {"partly covered is still seen", {uncover, uncover}, {same, same}},
        {"covered twice tells once", {cover, cover}, {hidden, same}},
        {"minimised and unmapped rests until both end",
         {minimise, unmap, map, restore},
         {hidden, same, same, shown}},
        {"uncovered while minimised stays at rest",
         {minimise, cover, uncover},
         {hidden, same, same}},
        // The window system says nothing of what covers a window mapped again until it is drawn.
        {"mapped again is seen though covered before", {cover, unmap, map}, {hidden, same, shown}},
    };
    for (const auto& c : cases) {
        ViewVisibility visibility;
        // Stops the test on a mismatch, because the loop indexes both lists with the same i.
        ASSERT_EQ(c.steps.size(), c.told.size()) << c.name;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(c.steps[i](visibility), c.told[i]) << c.name << ", step " << i;
        }
    }
}

}  // namespace
}  // namespace shell
