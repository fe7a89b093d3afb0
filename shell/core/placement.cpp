// Window placement arithmetic, in physical pixels.
#include <algorithm>
#include <cmath>

#include "shell/geometry.h"

namespace shell {

int to_physical(int logical, double scale) {
    return static_cast<int>(std::lround(logical * scale));
}

int to_logical(int physical, double scale) {
    return scale > 0 ? static_cast<int>(std::lround(physical / scale)) : physical;
}

namespace {

Size scaled(Size logical, double scale) {
    return {to_physical(logical.width, scale), to_physical(logical.height, scale)};
}

Size held_within_minimum(Size content, const std::optional<Size>& minimum) {
    if (!minimum) return content;
    return {std::max(content.width, minimum->width), std::max(content.height, minimum->height)};
}

// The largest content that fits with the frame and margins; never below the minimum.
Size fitted(Size content, const PlacementRequest& r, Size minimum) {
    const int margin = *r.overflow_margin;
    const int room_w = r.work_area.width - r.frame.left - r.frame.right - 2 * margin;
    const int room_h = r.work_area.height - r.frame.top - r.frame.bottom - 2 * margin;
    return {std::max(std::min(content.width, room_w), minimum.width),
            std::max(std::min(content.height, room_h), minimum.height)};
}

int centred(int origin, int room, int extent) {
    return std::max(origin, origin + (room - extent) / 2);
}

}  // namespace

Placement place_window(const PlacementRequest& r) {
    const Size minimum = r.min_inner ? scaled(*r.min_inner, r.scale) : Size{1, 1};
    Size content = held_within_minimum(scaled(r.inner, r.scale),
                                       r.min_inner ? std::optional<Size>(minimum) : std::nullopt);
    if (r.overflow_margin) content = fitted(content, r, minimum);

    Placement placement{content, std::nullopt};
    if (r.center) {
        const int outer_w = content.width + r.frame.left + r.frame.right;
        const int outer_h = content.height + r.frame.top + r.frame.bottom;
        placement.position = Point{centred(r.work_area.x, r.work_area.width, outer_w),
                                   centred(r.work_area.y, r.work_area.height, outer_h)};
    }
    return placement;
}

}  // namespace shell
