// The window's own keys: F5 and Ctrl+R reload, Alt+Left and the back keys and button go back one
// page, Ctrl with +, - and 0 zoom the page.
#include "shell/keys.h"

#include <array>

namespace shell {

namespace {

// Must stay in ascending order: zoom_after takes the first match from either end.
constexpr std::array<double, 17> ZOOM_STEPS = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75, 0.8,
                                               0.9,  1.0,     1.1, 1.25,    1.5,  1.75,
                                               2.0,  2.5,     3.0, 4.0,     5.0};
// Absorbs rounding in the reported zoom. At 0.333, zooming in would otherwise find 1/3 again
// instead of going on to 0.5.
constexpr double SAME_STEP = 0.001;

bool either(const KeyPress& press, Key key) {
    return press.key == key || press.shifted == key;
}

// The unshifted key decides first; the shifted level is looked at only when that gave no command.
WindowCommand with_ctrl(const KeyPress& press) {
    if (press.key == Key::R) return WindowCommand::Reload;
    if (press.key == Key::Plus || press.key == Key::Equal) return WindowCommand::ZoomIn;
    if (press.key == Key::Minus) return WindowCommand::ZoomOut;
    if (press.key == Key::Digit0) return WindowCommand::ZoomReset;
    // The physical key of "+" or "0" where the layout puts them on the shifted level.
    if (either(press, Key::Plus)) return WindowCommand::ZoomIn;
    if (either(press, Key::Digit0)) return WindowCommand::ZoomReset;
    return WindowCommand::None;
}

}  // namespace

// The order matters. BrowserBack works with any modifier, and Meta then rules out the rest. The
// Alt branch returns before Ctrl is looked at, so Ctrl+Alt combinations never reload or zoom. F5
// reloads with or without Ctrl and Shift.
WindowCommand window_command_for(const KeyPress& press) {
    if (press.key == Key::BrowserBack) return WindowCommand::GoBack;
    if (press.meta) return WindowCommand::None;
    if (press.alt) {
        const bool alone = !press.ctrl && !press.shift;
        return alone && press.key == Key::Left ? WindowCommand::GoBack : WindowCommand::None;
    }
    if (press.key == Key::F5) return WindowCommand::Reload;
    if (press.ctrl) return with_ctrl(press);
    return WindowCommand::None;
}

WindowCommand window_command_for(MouseButton button) {
    return button == MouseButton::Back ? WindowCommand::GoBack : WindowCommand::None;
}

double zoom_after(WindowCommand command, double current) {
    switch (command) {
        case WindowCommand::ZoomReset:
            return 1.0;
        case WindowCommand::ZoomIn:
            for (double step : ZOOM_STEPS) {
                if (step > current + SAME_STEP) return step;
            }
            return ZOOM_STEPS.back();
        case WindowCommand::ZoomOut:
            for (auto it = ZOOM_STEPS.rbegin(); it != ZOOM_STEPS.rend(); ++it) {
                if (*it < current - SAME_STEP) return *it;
            }
            return ZOOM_STEPS.front();
        default:
            return current;
    }
}

}  // namespace shell
