// The commands a test queues for the stand-in in the file named by OSTRELIA_STANDIN_COMMANDS, one
// per line, read at each tick of the runtime's timer:
//
//   navigate URI                       the page navigates the main frame (a link, a script)
//   navigate-from REFERRER URI         the same, asked by the document at REFERRER (its Referer)
//   commit URI                         the main frame shows URI without a navigation event
//   redirect URI                       the main frame's request is redirected to URI
//   frame-navigate URI                 a sub-frame navigates
//   external-launch ORIGIN URI         the runtime is about to launch URI's handler for a document
//                                      of ORIGIN (after a navigation it was let through)
//   new-window SOURCE URI              a document at SOURCE asks for a new window on URI
//   frame-new-window FRAME SOURCE URI  the sub-frame's document at SOURCE asks for one
//   message SOURCE JSON                the main frame's document at SOURCE posts JSON
//   frame-create NAME                  a sub-frame appears (numbered 1, 2, ... in the record)
//   frame-load FRAME                   the sub-frame loads a new document
//   frame-message FRAME SOURCE JSON    the sub-frame's document at SOURCE posts JSON
//   frame-destroy FRAME                the sub-frame goes away
//   resource METHOD URI [NAME=VALUE...] the engine requests URI with those request headers
//                                      (answered by the client's handler)
//   download URI                       the page starts a download
//   permission KIND URI                a document at URI asks for a permission
//                                      (COREWEBVIEW2_PERMISSION_KIND)
//   script-dialog KIND URI MESSAGE     a document at URI opens a dialog
//                                      (COREWEBVIEW2_SCRIPT_DIALOG_KIND)
//   basic-auth URI                     the server at URI asks for Basic credentials
//   context-menu editable|page         the player asks for the context menu on a text field or
//                                      elsewhere (recorded: what the menu keeps, and whether the
//                                      client handled it, so that none shows)
//   process-failed KIND [REASON]       a runtime process fails (COREWEBVIEW2_PROCESS_FAILED_KIND,
//                                      _REASON)
//   answer ok                          how the main frame's navigations from now on end (those of
//   answer error STATUS                NavigateToString excepted): committed and complete, failed
//   answer http STATUS LENGTH          with a COREWEBVIEW2_WEB_ERROR_STATUS (the engine's error
//   answer hold                        page), with a server's answer of that Content-Length, or
//                                      never (the server keeps them waiting); read before any
//                                      view exists too
//   key VK [ctrl] [shift] [alt]        a key goes down in the view with those modifiers held
//   dpi DPI X Y WIDTH HEIGHT           the window's monitor changes its scale (WM_DPICHANGED with
//                                      that suggested rectangle)
//   show-window HOW                    the player or the system minimises, restores, hides or
//                                      shows the view's window (ShowWindow; HOW: minimise,
//                                      restore, hide, show)
//
// A process the client starts (its relaunch) reads on from where its starter stopped.
#include "commands.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "controller.h"
#include "event_args.h"
#include "frames.h"
#include "resources.h"
#include "runtime.h"
#include "web_view.h"

namespace standin {

namespace {

std::wstring take_word(std::wstring& rest) {
    const auto space = rest.find(L' ');
    std::wstring word = rest.substr(0, space);
    rest = space == std::wstring::npos ? L"" : rest.substr(space + 1);
    return word;
}

void set_outcome(Outcome& outcome, std::wstring line) {
    const std::wstring kind = take_word(line);
    outcome = Outcome{};
    if (kind == L"error") {
        outcome.kind = Outcome::Kind::Error;
        outcome.error = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(_wtoi(line.c_str()));
    } else if (kind == L"http") {
        outcome.kind = Outcome::Kind::Http;
        outcome.status = _wtoi(take_word(line).c_str());
        outcome.length = take_word(line);
    } else if (kind == L"hold") {
        outcome.kind = Outcome::Kind::Hold;
    }
}

// A key goes down with the modifiers held as this thread's key state, as the runtime keeps it.
void press_key(Controller* controller, std::wstring line) {
    const UINT virtual_key = static_cast<UINT>(std::wcstoul(take_word(line).c_str(), nullptr, 0));
    BYTE before[256]{};
    GetKeyboardState(before);
    BYTE held[256];
    std::copy(std::begin(before), std::end(before), std::begin(held));
    bool ctrl = false, shift = false, alt = false;
    while (!line.empty()) {
        const std::wstring modifier = take_word(line);
        ctrl = ctrl || modifier == L"ctrl";
        shift = shift || modifier == L"shift";
        alt = alt || modifier == L"alt";
    }
    const auto hold = [&held](std::initializer_list<int> keys, bool down) {
        for (int key : keys) held[key] = down ? 0x80 : 0;
    };
    hold({VK_CONTROL, VK_LCONTROL}, ctrl);
    hold({VK_SHIFT, VK_LSHIFT}, shift);
    hold({VK_MENU, VK_LMENU}, alt);
    SetKeyboardState(held);
    auto* args = make_key_args(
        alt ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN : COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN,
        virtual_key);
    auto* as_controller = reinterpret_cast<ICoreWebView2Controller*>(controller);
    controller->keys.fire(as_controller, args);
    SetKeyboardState(before);
    write(Record("key")
              .number("vk", virtual_key)
              .flag("ctrl", ctrl)
              .flag("shift", shift)
              .flag("alt", alt)
              .flag("handled", self<KeyArgs>(args)->handled));
}

// What the system sends a window whose monitor changes its scale: the new DPI and the rectangle
// it suggests (x y width height); recorded with the window's and the view's rectangles after.
void change_dpi(Controller* controller, std::wstring line) {
    const UINT dpi = static_cast<UINT>(_wtoi(take_word(line).c_str()));
    RECT suggested{};
    suggested.left = _wtoi(take_word(line).c_str());
    suggested.top = _wtoi(take_word(line).c_str());
    suggested.right = suggested.left + _wtoi(take_word(line).c_str());
    suggested.bottom = suggested.top + _wtoi(take_word(line).c_str());
    SendMessageW(controller->parent, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT window{};
    RECT client{};
    GetWindowRect(controller->parent, &window);
    GetClientRect(controller->parent, &client);
    const RECT& view = controller->bounds;
    write(Record("dpi-changed")
              .number("dpi", dpi)
              .number("x", window.left)
              .number("y", window.top)
              .number("width", window.right - window.left)
              .number("height", window.bottom - window.top)
              .number("client_width", client.right - client.left)
              .number("client_height", client.bottom - client.top)
              .number("view_width", view.right - view.left)
              .number("view_height", view.bottom - view.top));
}

// ShowWindow on the view's window, as the taskbar or the system would do it; recorded after.
void show_window(Controller* controller, const std::wstring& how) {
    const int command = how == L"minimise"  ? SW_MINIMIZE
                        : how == L"restore" ? SW_RESTORE
                        : how == L"hide"    ? SW_HIDE
                                            : SW_SHOW;
    ShowWindow(controller->parent, command);
    write(Record("window-shown").text("how", how.c_str()));
}

}  // namespace

void run_command(Runtime* runtime, std::wstring line) {
    const std::wstring verb = take_word(line);
    WebView* view = current_view(runtime);
    write(Record("command").text("verb", utf8(verb.c_str())).flag("has_view", view != nullptr));
    if (verb == L"answer") {
        set_outcome(runtime->outcome, std::move(line));
        return;
    }
    if (!view) return;
    if (verb == L"commit") {
        // A document the view shows without asking anyone first (as a test-only view of the
        // local origin does on Linux): only the content-loading event.
        view->source = line;
        auto* loading = make_content_loading_args(++view->navigations);
        view->loading.fire(as_view(view), loading);
        write(Record("content-loading").text("uri", line.c_str()));
    } else if (verb == L"navigate-from") {
        const std::wstring referrer = take_word(line);
        navigate_main(view, line, false, true, "page", true, nullptr, referrer);
    } else if (verb == L"navigate" || verb == L"redirect") {
        navigate_main(view, line, verb == L"redirect", true, "page");
    } else if (verb == L"frame-navigate") {
        auto* args = make_navigation_args(line, false, true, ++view->navigations);
        view->frame_navigation.fire(as_view(view), args);
        write(Record("frame-navigation-starting")
                  .text("uri", line.c_str())
                  .flag("cancelled", self<NavigationArgs>(args)->cancel));
    } else if (verb == L"external-launch") {
        const std::wstring origin = take_word(line);
        auto* args = make_launch_args(line, origin);
        view->launching.fire(as_view(view), args);
        write(Record("external-launch")
                  .text("uri", line.c_str())
                  .flag("cancelled", self<LaunchArgs>(args)->cancel));
    } else if (verb == L"new-window" || verb == L"frame-new-window") {
        const UINT32 frame = verb == L"new-window" ? 0 : _wtoi(take_word(line).c_str());
        const std::wstring source = take_word(line);
        auto* args = make_new_window_args(source, line, frame);
        view->new_window.fire(as_view(view), args);
        auto* state = self<NewWindowArgs>(args);
        write(Record("new-window")
                  .text("uri", line.c_str())
                  .number("frame", frame)
                  .flag("handled", state->handled)
                  .flag("new_window_given", state->new_window != nullptr));
    } else if (verb == L"message") {
        const std::wstring source = take_word(line);
        auto* args = make_message_args(source, line);
        view->messages.fire(as_view(view), args);
    } else if (verb == L"frame-create") {
        const int number = ++runtime->frames;
        auto* frame = make_frame(number, line);
        view->frames[number] = frame;
        auto* args = make_frame_created_args(reinterpret_cast<ICoreWebView2Frame*>(frame));
        view->frames_created.fire(as_view(view), args);
        write(Record("frame-created").number("frame", number));
    } else if (verb == L"frame-load" || verb == L"frame-message" || verb == L"frame-destroy") {
        const int number = _wtoi(take_word(line).c_str());
        auto found = view->frames.find(number);
        if (found == view->frames.end()) return;
        auto* frame = self<Frame>(found->second);
        auto* as_frame = reinterpret_cast<ICoreWebView2Frame*>(found->second);
        if (verb == L"frame-load") {
            auto* args = make_content_loading_args(++view->navigations);
            frame->loading.fire(as_frame, args);
        } else if (verb == L"frame-message") {
            const std::wstring source = take_word(line);
            auto* args = make_message_args(source, line);
            frame->messages.fire(as_frame, args);
        } else {
            frame->gone = true;
            frame->destroyed.fire(as_frame, nullptr);
            view->frames.erase(found);
        }
    } else if (verb == L"resource") {
        const std::wstring method = take_word(line);
        const std::wstring uri = take_word(line);
        std::map<std::wstring, std::wstring> headers;
        while (!line.empty()) {
            const std::wstring field = take_word(line);
            const auto equals = field.find(L'=');
            if (equals != std::wstring::npos) {
                headers[field.substr(0, equals)] = field.substr(equals + 1);
            }
        }
        request_resource(view, method, uri, std::move(headers));
    } else if (verb == L"download") {
        auto* args = make_download_args();
        view->downloads.fire(as_view(view), args);
        write(Record("download")
                  .text("uri", line.c_str())
                  .flag("cancelled", self<DownloadArgs>(args)->cancel));
    } else if (verb == L"permission") {
        const int kind = _wtoi(take_word(line).c_str());
        auto* args = make_permission_args(line, kind);
        view->permissions.fire(as_view(view), args);
        auto* state = self<PermissionArgs>(args);
        write(Record("permission")
                  .text("uri", line.c_str())
                  .number("kind", kind)
                  .number("state", state->state)
                  .flag("saves_in_profile", state->saves_in_profile));
    } else if (verb == L"script-dialog") {
        const int kind = _wtoi(take_word(line).c_str());
        const std::wstring uri = take_word(line);
        auto* args = make_dialog_args(uri, kind, line);
        view->dialogs.fire(as_view(view), args);
        write(Record("script-dialog")
                  .text("uri", uri.c_str())
                  .number("kind", kind)
                  .flag("accepted", self<DialogArgs>(args)->accepted));
    } else if (verb == L"basic-auth") {
        auto* args = make_authentication_args(line);
        view->authentications.fire(as_view(view), args);
        write(Record("basic-auth")
                  .text("uri", line.c_str())
                  .flag("cancelled", self<AuthenticationArgs>(args)->cancel));
    } else if (verb == L"context-menu") {
        auto* args = make_context_menu_args(line == L"editable");
        view->context_menus.fire(as_view(view), args);
        const auto* state = self<ContextMenuArgs>(args);
        std::wstring kept;
        for (const auto& item : state->items) kept += (kept.empty() ? L"" : L",") + item;
        write(Record("context-menu")
                  .flag("editable", state->editable)
                  .text("items", kept.c_str())
                  .flag("handled", state->handled));
    } else if (verb == L"process-failed") {
        const int kind = _wtoi(take_word(line).c_str());
        auto* args = make_process_failed_args(kind, _wtoi(line.c_str()));
        view->failures.fire(as_view(view), args);
        if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
            end_browser_process(runtime);
        }
    } else if (verb == L"key") {
        press_key(runtime->controllers.back(), std::move(line));
    } else if (verb == L"dpi") {
        change_dpi(runtime->controllers.back(), std::move(line));
    } else if (verb == L"show-window") {
        show_window(runtime->controllers.back(), line);
    }
}

std::vector<std::wstring> new_commands(Runtime* runtime) {
    std::vector<std::wstring> lines;
    if (runtime->commands_path.empty()) return lines;
    HANDLE file = CreateFileW(runtime->commands_path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;
    LARGE_INTEGER offset{};
    offset.QuadPart = runtime->commands_read;
    SetFilePointerEx(file, offset, nullptr, FILE_BEGIN);
    char buffer[8192];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        runtime->partial.append(buffer, got);
        runtime->commands_read += got;
    }
    CloseHandle(file);
    SetEnvironmentVariableW(COMMANDS_READ, std::to_wstring(runtime->commands_read).c_str());
    std::size_t end;
    while ((end = runtime->partial.find('\n')) != std::string::npos) {
        lines.push_back(wide(runtime->partial.substr(0, end)));
        runtime->partial.erase(0, end + 1);
    }
    return lines;
}

}  // namespace standin
