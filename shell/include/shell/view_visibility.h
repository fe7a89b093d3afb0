#pragma once
// When a window's web view rests: the window is minimised, unmapped or covered entirely by other
// windows, and the player cannot see any of it. Back ends report what the window system tells of
// the window and apply what the engine must be told.

#include <optional>

namespace shell {

// What the window system tells of the window that holds a web view.
struct WindowExposure {
    bool mapped = true;           // on screen: not unmapped, withdrawn or hidden
    bool minimised = false;       // iconified
    bool fully_obscured = false;  // covered entirely by other windows
};

// What the engine is told while the window is so.
struct ViewActivity {
    bool visible = true;      // the engine paints and the page reads "visible"
    bool low_memory = false;  // the engine is asked to keep as little memory as it can
    bool operator==(const ViewActivity&) const = default;
};

ViewActivity view_activity(const WindowExposure& exposure);

// The window system told what became of the window: on screen or not (unmapped, withdrawn,
// hidden), minimised or not, covered entirely by other windows or not; only what it told is set.
struct WindowExposureChanged {
    std::optional<bool> mapped;
    std::optional<bool> minimised;
    std::optional<bool> fully_obscured;
};

// Follows one window's exposure from its first showing (the engine's view is visible then) and
// answers what the engine is told anew whenever that changes, nothing otherwise.
class ViewVisibility {
  public:
    std::optional<ViewActivity> mapped(bool on_screen);
    std::optional<ViewActivity> minimised(bool iconified);
    std::optional<ViewActivity> obscured(bool fully);
    std::optional<ViewActivity> changed(const WindowExposureChanged& change);
    // What the engine was told last (visible until anything else).
    const ViewActivity& activity() const { return told_; }

  private:
    std::optional<ViewActivity> tell();

    WindowExposure exposure_;
    ViewActivity told_;
};

}  // namespace shell
