/*
 * Translates colours and virtual keys, and runs the loading spinner as a small child window driven
 * by two timers. start() creates the window hidden; the first timer shows it after the delay and
 * hands over to the second, which advances the step and asks for a repaint. The window finds its
 * ProgressSign through GWLP_USERDATA, so the object must stay at one address until finish() clears
 * that pointer. Nothing shows after finish(), even when it comes before start().
 */
#include "window_chrome.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "shell/window_session.h"

namespace shell::win {

namespace {

constexpr wchar_t SIGN_CLASS[] = L"OstreliaProgressSign";
constexpr UINT STEP_MS = 90;
constexpr UINT_PTR SHOW_TIMER = 1;
constexpr UINT_PTR STEP_TIMER = 2;
constexpr int DOTS = 8;

// The sign's ink at `percent` of its opacity over `base`.
COLORREF ink_over(COLORREF base, int percent) {
    // 0 gives the colour below, 100 the ink. The difference may be negative: ink 0 over 255 at 50
    // percent is 255 - 127 = 128.
    const auto mix = [percent](int ink, int under) {
        return static_cast<BYTE>(under + (ink - under) * percent / 100);
    };
    return RGB(mix(PROGRESS_SIGN_INK.red, GetRValue(base)),
               mix(PROGRESS_SIGN_INK.green, GetGValue(base)),
               mix(PROGRESS_SIGN_INK.blue, GetBValue(base)));
}

bool held(int virtual_key) {
    // The high bit means down; the low bit is only the toggle state.
    return (GetKeyState(virtual_key) & 0x8000) != 0;
}

bool register_sign_class(WNDPROC procedure) {
    WNDCLASSEXW sign_class{};
    sign_class.cbSize = sizeof sign_class;
    sign_class.lpfnWndProc = procedure;
    sign_class.hInstance = GetModuleHandleW(nullptr);
    sign_class.hCursor = LoadCursorW(nullptr, IDC_APPSTARTING);
    sign_class.lpszClassName = SIGN_CLASS;
    // A later sign in the same process finds the class registered already, which serves as well.
    return RegisterClassExW(&sign_class) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

COREWEBVIEW2_COLOR view_colour(const Rgb& colour) {
    return COREWEBVIEW2_COLOR{255, colour.red, colour.green, colour.blue};
}

COLORREF window_colour(const Rgb& colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

Key key_of(UINT virtual_key) {
    switch (virtual_key) {
        case VK_F5:
            return Key::F5;
        case 'R':
            return Key::R;
        case VK_OEM_PLUS:
        case VK_ADD:
            return Key::Plus;
        case VK_OEM_MINUS:
        case VK_SUBTRACT:
            return Key::Minus;
        case '0':
        case VK_NUMPAD0:
            return Key::Digit0;
        case VK_LEFT:
            return Key::Left;
        case VK_BROWSER_BACK:
            return Key::BrowserBack;
        default:
            return Key::Other;
    }
}

KeyPress key_press_of(UINT virtual_key, bool system_key) {
    KeyPress press;
    press.key = key_of(virtual_key);
    press.shifted = press.key;
    press.ctrl = held(VK_CONTROL);
    press.shift = held(VK_SHIFT);
    press.alt = system_key || held(VK_MENU);
    press.meta = held(VK_LWIN) || held(VK_RWIN);
    return press;
}

ProgressSign::~ProgressSign() {
    finish();
}

void ProgressSign::start(HWND parent, const std::optional<Rgb>& background,
                         std::chrono::milliseconds delay, int size, UINT dpi) {
    // One sign per object: a start() while a sign exists does nothing, and neither does one after
    // finish().
    if (sign_ || done_ || !register_sign_class(&ProgressSign::sign_proc)) return;
    parent_ = parent;
    dpi_ = dpi;
    size_ = size;
    base_ = background ? window_colour(*background) : GetSysColor(COLOR_WINDOW);
    background_ = CreateSolidBrush(base_);
    // No WS_VISIBLE yet. Messages sent during creation find no object pointer and take the default
    // path.
    sign_ = CreateWindowExW(0, SIGN_CLASS, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 1, 1, parent,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!sign_) return;
    SetWindowLongPtrW(sign_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    place();
    SetTimer(sign_, SHOW_TIMER, static_cast<UINT>(delay.count()), nullptr);
}

void ProgressSign::finish() {
    done_ = true;
    if (sign_) {
        // Cleared first, so that the messages of the destruction no longer reach this object; the
        // timers go with the window.
        SetWindowLongPtrW(sign_, GWLP_USERDATA, 0);
        DestroyWindow(sign_);
        sign_ = nullptr;
    }
    if (background_) {
        DeleteObject(background_);
        background_ = nullptr;
    }
}

void ProgressSign::fit(UINT dpi) {
    dpi_ = dpi;
    place();
}

void ProgressSign::place() {
    if (!sign_ || !parent_) return;
    RECT area{};
    GetClientRect(parent_, &area);
    // 32 logical pixels at 144 dpi become 32 * 144 / 96 = 48.
    const int size = MulDiv(size_, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);
    SetWindowPos(sign_, HWND_TOP, (area.right - size) / 2, (area.bottom - size) / 2, size, size,
                 SWP_NOACTIVATE);
}

LRESULT CALLBACK ProgressSign::sign_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<ProgressSign*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
    switch (message) {
        case WM_TIMER:
            // Windows timers repeat, so the delay's timer is killed at its first tick. The sign is
            // placed again just before it shows, as the client area may have changed during the
            // wait.
            if (wparam == SHOW_TIMER) {
                KillTimer(hwnd, SHOW_TIMER);
                SetTimer(hwnd, STEP_TIMER, STEP_MS, nullptr);
                self->place();
                ShowWindow(hwnd, SW_SHOWNOACTIVATE);
            } else {
                self->step_ = (self->step_ + 1) % DOTS;
                // No erase: paint() fills the whole area itself, which avoids flicker.
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_PAINT:
            self->paint(hwnd);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_NCHITTEST:
            return HTTRANSPARENT;  // clicks go to the page below
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

// Dots on a circle in the sign's ink, the newest the most opaque.
void ProgressSign::paint(HWND hwnd) {
    PAINTSTRUCT paint_struct{};
    HDC dc = BeginPaint(hwnd, &paint_struct);
    RECT area{};
    GetClientRect(hwnd, &area);
    FillRect(dc, &area, background_);
    const double centre = area.right / 2.0;
    const double radius = area.right * 0.34;
    const int dot = std::max(3, static_cast<int>(area.right / 6));
    for (int i = 0; i < DOTS; ++i) {
        // Clockwise from the top: dot 2 of 8 is at a quarter turn, on the right.
        const double angle = 2 * std::numbers::pi * i / DOTS;
        // Steps since the dot was the newest. With step_ at 1, dot 1 has age 0, dot 0 age 1 and
        // dot 2 age 7; adding DOTS keeps the remainder from going negative.
        const int age = (step_ - i + DOTS) % DOTS;
        HBRUSH brush = CreateSolidBrush(
            ink_over(base_, PROGRESS_SIGN_INK_OPACITY_PERCENT * (DOTS - age) / DOTS));
        HGDIOBJ old = SelectObject(dc, brush);
        SelectObject(dc, GetStockObject(NULL_PEN));
        const int x = static_cast<int>(centre + radius * std::sin(angle));
        const int y = static_cast<int>(centre - radius * std::cos(angle));
        Ellipse(dc, x - dot / 2, y - dot / 2, x + dot / 2 + 1, y + dot / 2 + 1);
        // The brush must be out of the device context before it is deleted.
        SelectObject(dc, old);
        DeleteObject(brush);
    }
    EndPaint(hwnd, &paint_struct);
}

}  // namespace shell::win
