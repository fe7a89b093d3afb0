#pragma once
// Describing a window and building it.

#include <optional>
#include <string>
#include <vector>

#include "shell/geometry.h"
#include "shell/navigation.h"
#include "shell/result.h"
#include "weburl/url.h"

namespace shell {

class App;

// Everything a window is built from; the back end turns it into a native window and web view.
struct WindowSpec {
    std::string label;
    weburl::Url url;
    std::string title;
    Size inner_size{800, 600};           // logical
    std::optional<Size> min_inner_size;  // logical
    bool center = false;
    std::optional<int> overflow_margin;           // set: overflow prevention on
    std::vector<std::string> main_frame_scripts;  // at document start, main frame only
    NavigationHandler on_navigation;
};

// Where a window of this description goes on a monitor's work area (physical pixels) at a scale,
// with the frame the system draws around it.
Placement place_window(const WindowSpec& described, double scale, Rect work_area,
                       FrameExtents frame);

// A built window, named by its label. Letting go of it leaves the window open: the application
// owns it.
class WindowHandle {
  public:
    explicit WindowHandle(std::string label) : label_(std::move(label)) {}
    const std::string& label() const { return label_; }

  private:
    std::string label_;
};

class WindowBuilder {
  public:
    WindowBuilder(App& app, std::string label, weburl::Url url);

    WindowBuilder& title(std::string title);
    WindowBuilder& inner_size(int width, int height);
    WindowBuilder& min_inner_size(int width, int height);
    WindowBuilder& center();
    WindowBuilder& prevent_overflow_with_margin(int margin);
    WindowBuilder& initialization_script_for_main_frame(std::string script);
    WindowBuilder& on_navigation(NavigationHandler handler);

    // A failure when the label is empty or taken, or the back end cannot build the window.
    Result<WindowHandle> build();

    const WindowSpec& window_spec() const { return spec_; }

  private:
    App& app_;
    WindowSpec spec_;
};

}  // namespace shell
