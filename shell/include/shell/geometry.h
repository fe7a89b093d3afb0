#pragma once
// Window placement at creation: sizes, work areas and the arithmetic that places a window in them.

#include <optional>

namespace shell {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The window manager's decoration around the content, in physical pixels.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

// What a window asks for, in logical pixels, and where it lands, in physical pixels.
struct PlacementRequest {
    Size inner;                     // logical
    std::optional<Size> min_inner;  // logical
    double scale = 1.0;             // physical pixels per logical pixel
    bool center = false;
    std::optional<int> overflow_margin;  // physical; set when overflow prevention is on
    Rect work_area;                      // physical
    FrameExtents frame;                  // physical
};

struct Placement {
    Size content;                   // physical
    std::optional<Point> position;  // physical, of the frame's top-left corner; none: the system's
    std::optional<Size> min_content;  // physical; the smallest content the user may resize to
    friend bool operator==(const Placement&, const Placement&) = default;
};

// 1. content = inner × scale, held at or above the minimum × scale;
// 2. overflow prevention shrinks the content until content + frame + 2 × margin fits the work area,
//    below the minimum if it must: the player always sees the whole window. The minimum for
//    resizing is then held within the same room, or the window system would grow the window
//    back past the work area;
// 3. centring puts content + frame in the middle of the work area, never above or left of its
//    origin (the title bar stays reachable).
Placement place_window(const PlacementRequest& request);

// Logical to physical and back, rounding to the nearest pixel.
int to_physical(int logical, double scale);
int to_logical(int physical, double scale);
// The largest logical size whose physical size stays within `physical`: a window system that
// takes logical sizes never gets one that overflows what was fitted.
Size logical_within(Size physical, double scale);

}  // namespace shell
