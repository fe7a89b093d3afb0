#pragma once
// What the window shows and hears around its page: the game's colour before the page paints, a
// discreet progress sign while the first page loads, and the keys named for the portable core.

#include <chrono>
#include <optional>

#include "shell/context.h"
#include "shell/keys.h"
#include "webview2_sdk.h"

namespace shell::win {

COREWEBVIEW2_COLOR view_colour(const Rgb& colour);
COLORREF window_colour(const Rgb& colour);

// The window's own key for a virtual-key code: the codes already name the key as the layout
// types it ('0' is the key of 0 on AZERTY too, VK_OEM_PLUS the key of "+" on every layout).
Key key_of(UINT virtual_key);
// The key as the runtime reports it, with the modifiers held on this thread (the runtime keeps
// the thread's key state in step with the view's input).
KeyPress key_press_of(UINT virtual_key, bool system_key);

// A small spinner in the middle of the window, once its first page has been loading for a
// moment, until finish().
class ProgressSign {
  public:
    ProgressSign() = default;
    ~ProgressSign();
    ProgressSign(const ProgressSign&) = delete;
    ProgressSign& operator=(const ProgressSign&) = delete;

    // Starts the wait in `parent` (the window's client area, at `dpi`), on `background`: the
    // sign, `size` logical pixels, shows after `delay`.
    void start(HWND parent, const std::optional<Rgb>& background, std::chrono::milliseconds delay,
               int size, UINT dpi);
    // The first page is there, or failed: the sign goes for good.
    void finish();
    // Keeps the sign in the middle of the client area, its size for the window's `dpi`.
    void fit(UINT dpi);

  private:
    static LRESULT CALLBACK sign_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    void place();
    void paint(HWND hwnd);

    HWND parent_ = nullptr;
    HWND sign_ = nullptr;
    HBRUSH background_ = nullptr;
    COLORREF base_ = 0;  // the colour under the sign
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    int size_ = 0;
    int step_ = 0;
    bool done_ = false;
};

}  // namespace shell::win
