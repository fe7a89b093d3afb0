#include <gtest/gtest.h>

#include "shell/geometry.h"

namespace shell {
namespace {

struct Case {
    const char* name;
    PlacementRequest request;
    Placement expected;
};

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
    const FrameExtents openbox{1, 1, 21, 1};
    const Case cases[] = {
        {"fits on 1920x1080", game({0, 0, 1920, 1080}), {{1360, 860}, Point{280, 110}}},
        {"work area below a top panel", game({0, 30, 1920, 1050}), {{1360, 860}, Point{280, 125}}},
        {"frame counted when centring",
         game({0, 0, 1920, 1080}, 1.0, openbox),
         {{1360, 860}, Point{279, 99}}},
        {"shrinks to 1024x768", game({0, 0, 1024, 768}), {{1024, 768}, Point{0, 0}}},
        {"shrinks counting the frame",
         game({0, 0, 1024, 768}, 1.0, openbox),
         {{1022, 746}, Point{0, 0}}},
        {"scale 1.5: 2040x1290 before any reduction",
         game({0, 0, 3840, 2160}, 1.5),
         {{2040, 1290}, Point{900, 435}}},
        {"scale 1.5 shrinks on a small screen",
         game({0, 0, 1920, 1080}, 1.5),
         {{1920, 1080}, Point{0, 0}}},
        {"minimum wins over overflow; anchored at the origin",
         game({100, 50, 800, 600}),
         {{800, 640}, Point{100, 50}}},
        {"minimum in both directions",
         game({0, 0, 300, 500}, 1.0, openbox),
         {{360, 640}, Point{0, 0}}},
        {"offset work area, second monitor",
         game({1920, 0, 1280, 1024}),
         {{1280, 860}, Point{1920, 82}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(place_window(c.request), c.expected) << c.name;
    }
}

TEST(Placement, InnerBelowMinimumIsRaised) {
    PlacementRequest r;
    r.inner = {100, 100};
    r.min_inner = Size{360, 640};
    r.work_area = {0, 0, 1920, 1080};
    EXPECT_EQ(place_window(r).content, (Size{360, 640}));
    EXPECT_FALSE(place_window(r).position.has_value());  // no centring: the system places it
}

TEST(Placement, MarginIsKeptOnBothSides) {
    PlacementRequest r;
    r.inner = {1360, 860};
    r.overflow_margin = 20;
    r.center = true;
    r.work_area = {0, 0, 1024, 768};
    EXPECT_EQ(place_window(r), (Placement{{984, 728}, Point{20, 20}}));
}

TEST(Placement, NoOverflowPreventionKeepsTheSizeButNotAboveTheOrigin) {
    PlacementRequest r;
    r.inner = {1360, 860};
    r.center = true;
    r.work_area = {0, 0, 1024, 768};
    EXPECT_EQ(place_window(r), (Placement{{1360, 860}, Point{0, 0}}));
}

}  // namespace
}  // namespace shell
