// The window builder: collects the description, then asks the application to build it.
#include "shell/app.h"
#include "shell/window.h"

namespace shell {

// Gathers the described window and its surroundings into one request and hands it to the overload
// that takes a PlacementRequest, so this call does not recurse. The caller supplies the scale,
// work area and frame extents, which the description does not hold.
Placement place_window(const WindowSpec& described, double scale, Rect work_area,
                       FrameExtents frame) {
    PlacementRequest request;
    request.inner = described.inner_size;
    request.min_inner = described.min_inner_size;
    request.scale = scale;
    request.center = described.center;
    request.overflow_margin = described.overflow_margin;
    request.work_area = work_area;
    request.frame = frame;
    return place_window(request);
}

// Label and address are required from the start; everything else is optional and set through the
// chained methods. These only fill spec_, so no window opens before build().
WindowBuilder::WindowBuilder(App& app, std::string label, weburl::Url url) : app_(app) {
    spec_.label = std::move(label);
    spec_.url = std::move(url);
}

WindowBuilder& WindowBuilder::title(std::string title) {
    spec_.title = std::move(title);
    return *this;
}

WindowBuilder& WindowBuilder::inner_size(int width, int height) {
    spec_.inner_size = {width, height};
    return *this;
}

WindowBuilder& WindowBuilder::min_inner_size(int width, int height) {
    spec_.min_inner_size = Size{width, height};
    return *this;
}

WindowBuilder& WindowBuilder::center() {
    spec_.center = true;
    return *this;
}

WindowBuilder& WindowBuilder::prevent_overflow_with_margin(int margin) {
    spec_.overflow_margin = margin;
    return *this;
}

WindowBuilder& WindowBuilder::initialization_script_for_main_frame(std::string script) {
    // Scripts add up in the order of the calls, whereas calling any other setter again replaces
    // its earlier value.
    spec_.main_frame_scripts.push_back(std::move(script));
    return *this;
}

WindowBuilder& WindowBuilder::on_navigation(NavigationHandler handler) {
    spec_.on_navigation = std::move(handler);
    return *this;
}

Result<WindowHandle> WindowBuilder::build() {
    // A failed opening returns its error and no handle. On success the handle is made from the
    // label alone.
    if (auto opened = app_.open_window(spec_); !opened) return opened.error();
    return WindowHandle(spec_.label);
}

}  // namespace shell
