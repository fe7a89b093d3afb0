#pragma once
// The window's own keys, as on the shipping platform's web view: reload, back and page zoom. A
// back end names the key or mouse button that was pressed; these decide what it does.

namespace shell {

// The keys that mean something to the window; every other key is Other.
enum class Key { Other, F5, R, Plus, Equal, Minus, Digit0, Left, BrowserBack };

struct KeyPress {
    // The key as typed, and as typed with Shift on the same physical key (so that Ctrl with the
    // key that carries "+" or "0" works on layouts where they are shifted, as on AZERTY).
    Key key = Key::Other;
    Key shifted = Key::Other;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;
};

enum class WindowCommand { None, Reload, ZoomIn, ZoomOut, ZoomReset, GoBack };

WindowCommand window_command_for(const KeyPress& press);

// The mouse's side buttons; the others are the page's.
enum class MouseButton { Other, Back };

WindowCommand window_command_for(MouseButton button);

// The page zoom after a zoom command, from the steps of the shipping platform's web view
// (25 % to 500 %); a zoom between two steps goes to the next one in that direction.
double zoom_after(WindowCommand command, double current);

}  // namespace shell
