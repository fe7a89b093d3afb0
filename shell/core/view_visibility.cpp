/*
 * Turns what is known of a window's exposure into whether its view can be seen, and tells of it
 * only when the answer differs from the last one told. Each single-fact method stores its fact in
 * exposure_ and ends in tell(), which compares with told_; changed() passes a combined change
 * through those same methods.
 */
#include "shell/view_visibility.h"

namespace shell {

ViewActivity view_activity(const WindowExposure& exposure) {
    const bool seen = exposure.mapped && !exposure.minimised && !exposure.fully_obscured;
    return ViewActivity{seen, !seen};
}

std::optional<ViewActivity> ViewVisibility::mapped(bool on_screen) {
    exposure_.mapped = on_screen;
    // A window mapped again is drawn anew before the window system says what covers it.
    if (on_screen) exposure_.fully_obscured = false;
    return tell();
}

std::optional<ViewActivity> ViewVisibility::minimised(bool iconified) {
    exposure_.minimised = iconified;
    return tell();
}

std::optional<ViewActivity> ViewVisibility::obscured(bool fully) {
    exposure_.fully_obscured = fully;
    return tell();
}

std::optional<ViewActivity> ViewVisibility::changed(const WindowExposureChanged& change) {
    std::optional<ViewActivity> told;
    const auto keep = [&told](std::optional<ViewActivity> now) {
        if (now) told = now;
    };
    // Mapping comes before covering because mapped(true) clears fully_obscured: a change that
    // carries both as true must end covered, and the reverse order would lose that.
    if (change.mapped) keep(mapped(*change.mapped));
    if (change.minimised) keep(minimised(*change.minimised));
    if (change.fully_obscured) keep(obscured(*change.fully_obscured));
    return told;
}

std::optional<ViewActivity> ViewVisibility::tell() {
    const ViewActivity now = view_activity(exposure_);
    if (now == told_) return std::nullopt;
    told_ = now;
    return now;
}

}  // namespace shell
