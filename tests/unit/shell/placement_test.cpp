/*
 * Checks the arithmetic that turns a wanted window size into a real one: scaling, fitting into the
 * work area, raising to the minimum, centring. Each test fills a PlacementRequest, hands it to
 * place_window and compares the content size, position and minimum that come back. A last test
 * covers logical_within, which converts a fitted size back to logical units.
 */
#include <gtest/gtest.h>

#include "shell/geometry.h"

namespace shell {
namespace {

struct Case {
    const char* name;
    PlacementRequest request;
    Placement expected;
};

// The sizes are logical and are multiplied by the scale. A margin of 0 is not the same as none: it
// turns the fitting to the work area on, with no gap left around the window.
PlacementRequest game(Rect work, double scale = 1.0, FrameExtents frame = {}) {
    PlacementRequest r;
    r.inner = {1360, 860};
    r.min_inner = Size{360, 640};
    r.scale = scale;
    r.center = true;
    r.overflow_margin = 0;
    r.work_area = work;
    r.frame = frame;
    return r;
}

TEST(Placement, Table) {
    // The frame adds 1 + 1 = 2 px in width and 21 + 1 = 22 in height. Centred on 1920x1080, the
    // outer window is 1362x882, hence the position (279, 99).
    const FrameExtents openbox{1, 1, 21, 1};
    const Size minimum{360, 640};
    const Case cases[] = {
        {"fits on 1920x1080", game({0, 0, 1920, 1080}), {{1360, 860}, Point{280, 110}, minimum}},
        {"work area below a top panel",
         game({0, 30, 1920, 1050}),
         {{1360, 860}, Point{280, 125}, minimum}},
        {"frame counted when centring",
         game({0, 0, 1920, 1080}, 1.0, openbox),
         {{1360, 860}, Point{279, 99}, minimum}},
        {"shrinks to 1024x768", game({0, 0, 1024, 768}), {{1024, 768}, Point{0, 0}, minimum}},
        {"shrinks counting the frame",
         game({0, 0, 1024, 768}, 1.0, openbox),
         {{1022, 746}, Point{0, 0}, minimum}},
        {"scale 1.5: 2040x1290 before any reduction",
         game({0, 0, 3840, 2160}, 1.5),
         {{2040, 1290}, Point{900, 435}, Size{540, 960}}},
        {"scale 1.5 shrinks on a small screen",
         game({0, 0, 1920, 1080}, 1.5),
         {{1920, 1080}, Point{0, 0}, Size{540, 960}}},
        // The work area wins over the minimum, for the size at creation and for resizing.
        {"work area lower than the minimum",
         game({100, 50, 800, 600}),
         {{800, 600}, Point{100, 50}, Size{360, 600}}},
        {"work area smaller than the minimum both ways",
         game({0, 0, 300, 500}, 1.0, openbox),
         {{298, 478}, Point{0, 0}, Size{298, 478}}},
        {"scale 2 on 1920x1080, with a frame",
         game({0, 0, 1920, 1080}, 2.0, FrameExtents{2, 2, 42, 2}),
         {{1916, 1036}, Point{0, 0}, Size{720, 1036}}},
        {"offset work area, second monitor",
         game({1920, 0, 1280, 1024}),
         {{1280, 860}, Point{1920, 82}, minimum}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(place_window(c.request), c.expected) << c.name;
    }
}

// Scaled by 2 the size is 2720x1720, larger than the screen, and is kept. Centring would give
// (-400, -320), which is held at the origin, and the minimum height of 1280 is not cut to 1080.
TEST(Placement, WithoutOverflowPreventionTheMinimumStands) {
    PlacementRequest r = game({0, 0, 1920, 1080}, 2.0);
    r.overflow_margin.reset();
    EXPECT_EQ(place_window(r), (Placement{{2720, 1720}, Point{0, 0}, Size{720, 1280}}));
}

TEST(Placement, InnerBelowMinimumIsRaised) {
    PlacementRequest r;
    r.inner = {100, 100};
    r.min_inner = Size{360, 640};
    r.work_area = {0, 0, 1920, 1080};
    EXPECT_EQ(place_window(r).content, (Size{360, 640}));
    EXPECT_FALSE(place_window(r).position.has_value());  // no centring: the system places it
}

// The margin is taken twice in each direction: 1024 - 40 = 984 and 768 - 40 = 728.
TEST(Placement, MarginIsKeptOnBothSides) {
    PlacementRequest r;
    r.inner = {1360, 860};
    r.overflow_margin = 20;
    r.center = true;
    r.work_area = {0, 0, 1024, 768};
    EXPECT_EQ(place_window(r), (Placement{{984, 728}, Point{20, 20}, std::nullopt}));
}

// Centring gives (1024 - 1360) / 2 = -168 and (768 - 860) / 2 = -46; both are raised to 0.
TEST(Placement, NoOverflowPreventionKeepsTheSizeButNotAboveTheOrigin) {
    PlacementRequest r;
    r.inner = {1360, 860};
    r.center = true;
    r.work_area = {0, 0, 1024, 768};
    EXPECT_EQ(place_window(r), (Placement{{1360, 860}, Point{0, 0}, std::nullopt}));
}

// Rounds down: 1055 / 2 = 527.5 gives 527. Rounded up to 528, the window would take 1056 px, one
// more than was fitted.
TEST(Placement, LogicalSizesNeverOverflowWhatWasFitted) {
    EXPECT_EQ(logical_within({1055, 1080}, 2.0), (Size{527, 540}));
    EXPECT_EQ(logical_within({1919, 1081}, 1.5), (Size{1279, 720}));
    EXPECT_EQ(logical_within({1360, 860}, 1.0), (Size{1360, 860}));
}

}  // namespace
}  // namespace shell
