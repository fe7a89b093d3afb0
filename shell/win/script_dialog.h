#pragma once
// The client's own dialog for a page's alert, confirm and prompt: a small window owned by the game
// window (whose close takes the dialog with it), with the title, buttons and modality it is given.

#include <functional>
#include <string>

#include "webview2_sdk.h"

namespace shell::win {

enum class ScriptDialogKind { Alert, Confirm, Prompt };

struct ScriptDialogText {
    std::wstring title;
    std::wstring message;
    std::wstring default_text;  // a prompt's
    std::wstring accept;        // the buttons' words
    std::wstring dismiss;
    bool modal = false;  // the owner takes no input while it shows
};

// Called once: accepted with the prompt's text, or dismissed (its button, its close, or the
// game window's end).
using ScriptDialogDone = std::function<void(bool accepted, const std::wstring& text)>;

// Shows the dialog; it lives until answered. False when it cannot be made (then `done` is not
// called).
bool show_script_dialog(HWND owner, ScriptDialogKind kind, const ScriptDialogText& text,
                        ScriptDialogDone done);

// Enter, Escape and Tab in a dialog, as in any dialog: true when `message` was one of its own and
// is handled.
bool script_dialog_message(MSG* message);

}  // namespace shell::win
