/*
 * Builds the object that answers for a WebView2 controller. One static vtable of plain functions
 * serves the controllers made here, and each function reaches its own state by turning `This` back
 * into a Controller. Setters store the value where a getter needs it and write a record, so a test
 * can see both what was set and that it was set. The view already exists when the parent and
 * outcome are filled in.
 */
#include "controller.h"

#include <cstdio>

namespace standin {

namespace {

// Six significant digits without trailing zeros, so 1.0 becomes "1" and 1.25 stays "1.25". The
// longest such text fits well within the 32 characters.
std::string decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

}  // namespace

ICoreWebView2Controller* make_controller(HWND parent, const Outcome* outcome) {
    static const ICoreWebView2Controller2Vtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2Controller2Vtbl>();
        using C = ICoreWebView2Controller2;
        v.get_ZoomFactor = [](C* This, double* out) {
            *out = self<Controller>(This)->zoom;
            return S_OK;
        };
        v.put_ZoomFactor = [](C* This, double zoom) {
            self<Controller>(This)->zoom = zoom;
            write(Record("zoom").field("value", decimal(zoom)));
            return S_OK;
        };
        v.get_DefaultBackgroundColor = [](C* This, COREWEBVIEW2_COLOR* out) {
            *out = self<Controller>(This)->background;
            return S_OK;
        };
        v.put_DefaultBackgroundColor = [](C* This, COREWEBVIEW2_COLOR colour) {
            self<Controller>(This)->background = colour;
            write(Record("background")
                      .number("a", colour.A)
                      .number("r", colour.R)
                      .number("g", colour.G)
                      .number("b", colour.B));
            return S_OK;
        };
        v.add_AcceleratorKeyPressed = [](C* This,
                                         ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                         EventRegistrationToken* token) {
            return self<Controller>(This)->keys.add(handler, token);
        };
        v.remove_AcceleratorKeyPressed = [](C* This, EventRegistrationToken token) {
            return self<Controller>(This)->keys.remove(token, "AcceleratorKeyPressed");
        };
        // Visibility is only recorded; the controller keeps no copy of it.
        v.put_IsVisible = [](C*, BOOL visible) {
            write(Record("visible").flag("value", visible));
            return S_OK;
        };
        v.get_Bounds = [](C* This, RECT* out) {
            *out = self<Controller>(This)->bounds;
            return S_OK;
        };
        v.put_Bounds = [](C* This, RECT bounds) {
            self<Controller>(This)->bounds = bounds;
            // The record holds a size, not the right and bottom edges: left 10 and right 810 give
            // a width of 800.
            write(Record("bounds")
                      .number("x", bounds.left)
                      .number("y", bounds.top)
                      .number("width", bounds.right - bounds.left)
                      .number("height", bounds.bottom - bounds.top));
            return S_OK;
        };
        v.get_ParentWindow = [](C* This, HWND* out) {
            *out = self<Controller>(This)->parent;
            return S_OK;
        };
        v.NotifyParentWindowPositionChanged = [](C*) { return S_OK; };
        v.Close = [](C* This) {
            self<Controller>(This)->closed = true;
            write(Record("controller-closed"));
            return S_OK;
        };
        v.get_CoreWebView2 = [](C* This, ICoreWebView2** out) {
            *out = as_view(self<Controller>(This)->view);
            // A COM getter hands its caller a reference of its own, which the caller releases;
            // without this, that release would take the controller's.
            add_ref(*out);
            return S_OK;
        };
        return v;
    }();
    auto* controller = new Controller();
    controller->header = {&vtbl, 1, {&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2}};
    controller->parent = parent;
    // The view was made by the member's initializer during `new Controller()`, so it can be used
    // here.
    controller->view->outcome = outcome;
    return reinterpret_cast<ICoreWebView2Controller*>(controller);
}

}  // namespace standin
