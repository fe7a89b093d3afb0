// Window placement arithmetic, in physical pixels.
#include <algorithm>
#include <cmath>

#include "shell/geometry.h"

namespace shell {

// Halves round away from zero: 101 at scale 1.5 is 151.5 and becomes 152.
int to_physical(int logical, double scale) {
    return static_cast<int>(std::lround(logical * scale));
}

// A scale of zero or less can't be divided by, so the length comes back unchanged.
int to_logical(int physical, double scale) {
    return scale > 0 ? static_cast<int>(std::lround(physical / scale)) : physical;
}

// The size whose physical form still fits, where to_logical might round up past it. For 100 pixels
// at 1.5, to_logical gives 67, which needs 101 pixels; this gives 66, which needs 99.
Size logical_within(Size physical, double scale) {
    if (scale <= 0) return physical;
    auto one = [scale](int length) {
        // The tiny addend saves a quotient that floating point leaves just under a whole number
        // from losing a unit.
        int logical = static_cast<int>(std::floor(length / scale + 1e-9));
        while (logical > 0 && to_physical(logical, scale) > length) --logical;
        return logical;
    };
    return {one(physical.width), one(physical.height)};
}

namespace {

Size scaled(Size logical, double scale) {
    return {to_physical(logical.width, scale), to_physical(logical.height, scale)};
}

Size at_least(Size size, Size minimum) {
    return {std::max(size.width, minimum.width), std::max(size.height, minimum.height)};
}

Size at_most(Size size, Size maximum) {
    return {std::min(size.width, maximum.width), std::min(size.height, maximum.height)};
}

// The content that fits the work area with the frame and margins; at least one pixel.
Size room_for_content(const PlacementRequest& r) {
    // The caller must have checked that a margin is set. A 1000-pixel work area with 8-pixel frame
    // sides and a margin of 10 leaves 964.
    const int margin = *r.overflow_margin;
    return at_least({r.work_area.width - r.frame.left - r.frame.right - 2 * margin,
                     r.work_area.height - r.frame.top - r.frame.bottom - 2 * margin},
                    {1, 1});
}

// An extent larger than the room starts at the origin instead of before it.
int centred(int origin, int room, int extent) {
    return std::max(origin, origin + (room - extent) / 2);
}

}  // namespace

Placement place_window(const PlacementRequest& r) {
    std::optional<Size> minimum;
    if (r.min_inner) minimum = scaled(*r.min_inner, r.scale);
    Placement placement{scaled(r.inner, r.scale), std::nullopt, minimum};
    // Grow to the minimum first, then cap to the room, so the room wins when both can't hold. The
    // minimum is capped too, or it would exceed the content size.
    if (minimum) placement.content = at_least(placement.content, *minimum);
    if (r.overflow_margin) {
        const Size room = room_for_content(r);
        placement.content = at_most(placement.content, room);
        if (minimum) placement.min_content = at_most(*minimum, room);
    }
    if (r.center) {
        // Centre the outer window, frame included, not just the content.
        const int outer_w = placement.content.width + r.frame.left + r.frame.right;
        const int outer_h = placement.content.height + r.frame.top + r.frame.bottom;
        placement.position = Point{centred(r.work_area.x, r.work_area.width, outer_w),
                                   centred(r.work_area.y, r.work_area.height, outer_h)};
    }
    return placement;
}

}  // namespace shell
