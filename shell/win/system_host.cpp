#include "system_host.h"

#include <windows.h>
// After <windows.h>.
#include <shellapi.h>
#include <shlobj.h>

#include <memory>

#include "loader.h"
#include "wide.h"

namespace shell::win {

namespace {

std::string system_message(DWORD error) {
    return "error " + std::to_string(error);
}

struct ItemListFree {
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};
using ItemList = std::unique_ptr<ITEMIDLIST, ItemListFree>;

std::optional<ItemList> item_list(const std::wstring& path) {
    PIDLIST_ABSOLUTE list = nullptr;
    if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &list, 0, nullptr))) return std::nullopt;
    return ItemList(list);
}

std::wstring full_path(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
    out.resize(written);
    return out;
}

}  // namespace

void SystemHost::exit(int code) {
    quit_(code);
}

// The executable again, with no arguments: it reads none.
Result<> SystemHost::restart() {
    auto path = executable_path();
    if (!path) return Failure{"the executable's path is unknown"};
    std::wstring command_line = L"\"" + *path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path->c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return Failure{"unable to start a new instance: " + system_message(GetLastError())};
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    quit_(0);
    return {};
}

// The shell's default action on the whole text, or the program `with` given the text as its one
// argument; the text is never parsed as a command line.
Result<> SystemHost::open_with_system(std::string_view target,
                                      std::optional<std::string_view> with) {
    if (target.empty()) return Failure{"nothing to open"};
    const std::wstring wide_target = to_wide(target);
    std::wstring program;
    std::wstring parameters;
    if (with) {
        program = to_wide(*with);
        parameters = L"\"" + wide_target + L"\"";
    }
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = with ? program.c_str() : wide_target.c_str();
    info.lpParameters = with ? parameters.c_str() : nullptr;
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info))
        return Failure{"the shell could not open it: " + system_message(GetLastError())};
    return {};
}

Result<> SystemHost::reveal_in_file_manager(const std::vector<std::string>& paths) {
    if (paths.empty()) return Failure{"no item to reveal"};
    for (const auto& path : paths) {
        auto item = item_list(full_path(to_wide(path)));
        if (!item) return Failure{"the item " + path + " does not exist"};
        if (FAILED(SHOpenFolderAndSelectItems(item->get(), 0, nullptr, 0))) {
            return Failure{"the file manager could not show " + path};
        }
    }
    return {};
}

}  // namespace shell::win
