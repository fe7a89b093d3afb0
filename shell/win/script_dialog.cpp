/*
 * Builds and runs a small native window for a page's alert, confirm or prompt, without a message
 * loop of its own. show_script_dialog creates the window and its controls, hands a heap-allocated
 * Dialog to the window and returns at once; the answer arrives later through the callback. Buttons
 * answer before the window is destroyed, and any other end is answered as a dismissal in
 * WM_NCDESTROY, which also frees the state. The caller's message loop has to pass messages through
 * script_dialog_message for keyboard handling to work.
 */
#include "script_dialog.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace shell::win {

namespace {

constexpr wchar_t DIALOG_CLASS[] = L"OstreliaScriptDialog";
constexpr int PADDING = 12, WIDTH = 420, BUTTON_WIDTH = 96, BUTTON_HEIGHT = 28;
constexpr int MESSAGE_HEIGHT = 64, ENTRY_HEIGHT = 24;
constexpr int ACCEPT_ID = IDOK, DISMISS_ID = IDCANCEL;

// The dialog's state, owned by its window from creation to WM_NCDESTROY.
struct Dialog {
    ScriptDialogDone done;
    HWND entry = nullptr;
    HWND held_owner = nullptr;  // a modal dialog's owner, given its input back at the end

    void answer(bool accepted) {
        // An empty function means the dialog is already answered; this is what lets WM_NCDESTROY
        // call answer(false) unconditionally after a button did its work.
        if (!done) return;
        std::wstring text;
        if (accepted && entry) {
            // GetWindowTextW also writes a terminating null, so "abc" needs 4 characters, and the
            // second resize trims the string to the 3 copied.
            text.resize(static_cast<std::size_t>(GetWindowTextLengthW(entry)) + 1);
            text.resize(static_cast<std::size_t>(
                GetWindowTextW(entry, text.data(), static_cast<int>(text.size()))));
        }
        // The callback is taken out before it runs, so a nested answer from inside it finds
        // nothing to call.
        std::exchange(done, nullptr)(accepted, text);
    }
};

LRESULT CALLBACK dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null during creation and until show_script_dialog attaches the state, so early messages get
    // default handling.
    auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
        case WM_COMMAND:
            // IsDialogMessageW sends Escape as IDCANCEL, so an alert can be dismissed by key
            // though it has no dismiss button.
            if (dialog && (LOWORD(wparam) == ACCEPT_ID || LOWORD(wparam) == DISMISS_ID)) {
                // The prompt's text must be read while the entry still exists, hence the answer
                // before DestroyWindow.
                dialog->answer(LOWORD(wparam) == ACCEPT_ID);
                DestroyWindow(hwnd);
                return 0;
            }
            break;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_NCDESTROY: {
            // The game window's end destroys its owned windows: what was not answered is
            // dismissed.
            std::unique_ptr<Dialog> owned(dialog);
            // Cut the window's link first: the state is freed at the end of this block, and a
            // later message must not find it.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            if (owned && owned->held_owner) EnableWindow(owned->held_owner, TRUE);
            if (owned) owned->answer(false);
            break;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool register_dialog_class() {
    WNDCLASSEXW dialog_class{};
    dialog_class.cbSize = sizeof dialog_class;
    dialog_class.lpfnWndProc = dialog_proc;
    dialog_class.hInstance = GetModuleHandleW(nullptr);
    dialog_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    dialog_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    dialog_class.lpszClassName = DIALOG_CLASS;
    // Every dialog registers the class again, so finding it already there is success.
    return RegisterClassExW(&dialog_class) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND child(HWND parent, const wchar_t* type, const std::wstring& text, DWORD style, RECT at,
           int id = 0) {
    return CreateWindowExW(0, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, at.left, at.top,
                           at.right - at.left, at.bottom - at.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

bool script_dialog_message(MSG* message) {
    // Keyboard messages are addressed to the focused control, so the class is checked on its
    // top-level window.
    HWND root = message->hwnd ? GetAncestor(message->hwnd, GA_ROOT) : nullptr;
    wchar_t name[64] = L"";
    if (!root || !GetClassNameW(root, name, 64) || std::wstring_view(name) != DIALOG_CLASS) {
        return false;
    }
    return IsDialogMessageW(root, message) != FALSE;
}

bool show_script_dialog(HWND owner, ScriptDialogKind kind, const ScriptDialogText& text,
                        ScriptDialogDone done) {
    if (!register_dialog_class()) return false;
    const bool prompt = kind == ScriptDialogKind::Prompt;
    // 48 + 64 + 28 = 140 for an alert or confirm; a prompt adds 24 + 12 for its entry, making 176.
    const int height =
        PADDING * 4 + MESSAGE_HEIGHT + (prompt ? ENTRY_HEIGHT + PADDING : 0) + BUTTON_HEIGHT;
    RECT frame{0, 0, WIDTH, height};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // The sizes above are for the client area; this grows them by caption and borders so the
    // controls fit.
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    RECT owner_area{};
    GetWindowRect(owner, &owner_area);
    const int width_out = frame.right - frame.left, height_out = frame.bottom - frame.top;
    HWND hwnd =
        CreateWindowExW(WS_EX_DLGMODALFRAME, DIALOG_CLASS, text.title.c_str(), style,
                        owner_area.left + (owner_area.right - owner_area.left - width_out) / 2,
                        owner_area.top + (owner_area.bottom - owner_area.top - height_out) / 2,
                        width_out, height_out, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The callback has not been called or stored yet, which keeps the promise that a false return
    // never answers.
    if (!hwnd) return false;
    auto dialog = std::make_unique<Dialog>();
    dialog->done = std::move(done);
    int y = PADDING;
    child(hwnd, L"STATIC", text.message, SS_LEFT | SS_NOPREFIX,
          {PADDING, y, WIDTH - PADDING, y + MESSAGE_HEIGHT});
    y += MESSAGE_HEIGHT + PADDING;
    if (prompt) {
        dialog->entry =
            child(hwnd, L"EDIT", text.default_text, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                  {PADDING, y, WIDTH - PADDING, y + ENTRY_HEIGHT});
        y += ENTRY_HEIGHT + PADDING;
    }
    // Buttons are laid out from the right: dismiss at x = 312 and accept at 204, or accept alone
    // at 312 in an alert.
    int x = WIDTH - PADDING - BUTTON_WIDTH;
    if (kind != ScriptDialogKind::Alert) {
        child(hwnd, L"BUTTON", text.dismiss, BS_PUSHBUTTON | WS_TABSTOP,
              {x, y, x + BUTTON_WIDTH, y + BUTTON_HEIGHT}, DISMISS_ID);
        x -= BUTTON_WIDTH + PADDING;
    }
    HWND accept = child(hwnd, L"BUTTON", text.accept, BS_DEFPUSHBUTTON | WS_TABSTOP,
                        {x, y, x + BUTTON_WIDTH, y + BUTTON_HEIGHT}, ACCEPT_ID);
    HWND focus = dialog->entry ? dialog->entry : accept;
    if (text.modal) {
        dialog->held_owner = owner;
        EnableWindow(owner, FALSE);
    }
    // Ownership passes to the window here; from now on WM_NCDESTROY frees the state.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog.release()));
    ShowWindow(hwnd, SW_SHOW);
    SetFocus(focus);
    return true;
}

}  // namespace shell::win
