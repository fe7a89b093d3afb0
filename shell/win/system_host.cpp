/*
 * Carries out the client's requests to the desktop: quitting, restarting, opening a target and
 * showing files in the file manager. Opening is deferred: open_with_system checks what it can,
 * queues a launch and posts a message to a hidden message-only window, whose procedure runs the
 * launch when the thread next dispatches messages. Restarting and revealing happen inside the
 * call, so their results report what the system said. The queue and the window belong to the
 * SystemHost and are used on the thread that created it.
 */
#include "system_host.h"

#include <windows.h>
// After <windows.h>.
#include <shellapi.h>
#include <shlobj.h>

#include <memory>

#include "loader.h"
#include "shell/system_text.h"
#include "wide.h"

namespace shell::win {

namespace {

struct ItemListFree {
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};
using ItemList = std::unique_ptr<ITEMIDLIST, ItemListFree>;

std::optional<ItemList> item_list(const std::wstring& path) {
    PIDLIST_ABSOLUTE list = nullptr;
    // The shell allocates the list, and ItemList releases it with CoTaskMemFree.
    if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &list, 0, nullptr))) return std::nullopt;
    return ItemList(list);
}

std::wstring full_path(const std::wstring& path) {
    // The sizing call counts the terminating null and the filling call does not: "C:\a" gives 5,
    // then 4, and the resize drops the spare character.
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
    out.resize(written);
    return out;
}

constexpr wchar_t LAUNCHER_CLASS[] = L"OstreliaSystemLauncher";
constexpr UINT LAUNCH_MESSAGE = WM_APP + 7;

// The shell's default action on the whole text, or the program `with` given the text as its one
// argument; what the shell says of it comes after the page has had its answer and is dropped.
void shell_execute(const std::wstring& target, const std::optional<std::wstring>& with) {
    std::wstring parameters;
    if (with) parameters = to_wide(quoted_command_line_argument(to_utf8(target)));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC makes the call finish its work before returning, and NO_UI keeps the shell from
    // showing its own error box.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = with ? with->c_str() : target.c_str();
    info.lpParameters = with ? parameters.c_str() : nullptr;
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteExW(&info);
}

}  // namespace

SystemHost::SystemHost(std::function<void(int)> quit) : quit_(std::move(quit)) {
    WNDCLASSEXW launcher_class{};
    launcher_class.cbSize = sizeof launcher_class;
    launcher_class.lpfnWndProc = &SystemHost::launcher_proc;
    launcher_class.hInstance = GetModuleHandleW(nullptr);
    launcher_class.lpszClassName = LAUNCHER_CLASS;
    RegisterClassExW(&launcher_class);
    // If this fails, launcher_ stays null and post() refuses every launch.
    launcher_ = CreateWindowExW(0, LAUNCHER_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (launcher_) SetWindowLongPtrW(launcher_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

SystemHost::~SystemHost() {
    // Messages still waiting for the window go with it, so launches not yet run are dropped.
    if (launcher_) DestroyWindow(launcher_);
}

LRESULT CALLBACK SystemHost::launcher_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<SystemHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message != LAUNCH_MESSAGE || !self) return DefWindowProcW(hwnd, message, wparam, lparam);
    if (self->launches_.empty()) return 0;
    // The launch leaves the queue before it runs, because the shell may dispatch messages
    // meanwhile and re-enter this procedure; the nested call then takes the next launch, not the
    // same one.
    auto launch = std::move(self->launches_.front());
    self->launches_.pop_front();
    launch();
    return 0;
}

Result<> SystemHost::post(std::function<void()> launch) {
    if (!launcher_) return Failure{host_text::not_asked()};
    // Queued before posting so that each message has a launch waiting; a failed post takes its own
    // entry off the back again.
    launches_.push_back(std::move(launch));
    if (!PostMessageW(launcher_, LAUNCH_MESSAGE, 0, 0)) {
        launches_.pop_back();
        return Failure{host_text::not_asked(host_text::system_error(GetLastError()))};
    }
    return {};
}

void SystemHost::exit(int code) {
    quit_(code);
}

// The executable again, with no arguments: it reads none.
Result<> SystemHost::restart() {
    auto path = executable_path();
    if (!path) return Failure{host_text::NO_EXECUTABLE_PATH};
    // Quotes keep a path with spaces as one argument, and CreateProcessW needs a command line it
    // may write to, hence the separate string.
    std::wstring command_line = L"\"" + *path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path->c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return Failure{host_text::NOT_STARTED + host_text::system_error(GetLastError())};
    }
    // Closing the handles does not end the new process. This one keeps running too, until exit()
    // is called.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

// The text as the caller made it ready for the system (a URL encoded for its handler); given to
// `with`, it is quoted as its one argument.
Result<> SystemHost::open_with_system(std::string_view target,
                                      std::optional<std::string_view> with) {
    if (target.empty()) return Failure{host_text::NOTHING_TO_OPEN};
    // A path (no scheme, or a drive letter) must be there now: the launch says nothing later.
    const std::wstring wide_target = to_wide(target);
    if (target_is_path(target) &&
        GetFileAttributesW(wide_target.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return Failure{host_text::NOT_OPENED + host_text::system_error(GetLastError())};
    }
    std::optional<std::wstring> program;
    if (with) program = to_wide(*with);
    // The strings are captured by copy because the caller's views may be gone when the launch
    // runs. Success here means only that the launch was queued.
    return post([wide_target, program] { shell_execute(wide_target, program); });
}

Result<> SystemHost::reveal_in_file_manager(const std::vector<std::string>& paths) {
    if (paths.empty()) return Failure{host_text::NOTHING_TO_REVEAL};
    // Stops at the first path that fails; items before it have already been shown.
    for (const auto& path : paths) {
        auto item = item_list(full_path(to_wide(path)));
        if (!item) return Failure{host_text::no_such_item(path)};
        // With a count of zero the list names the item itself, and the shell opens its parent
        // folder with that item selected.
        if (FAILED(SHOpenFolderAndSelectItems(item->get(), 0, nullptr, 0))) {
            return Failure{host_text::not_shown(path)};
        }
    }
    return {};
}

}  // namespace shell::win
