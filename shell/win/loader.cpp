/*
 * Works out where the running executable lives and loads the WebView2 loader DLL from that folder
 * by full path. The path is cut back to its folder, joined with the DLL's name, and the one entry
 * point the client needs is looked up in the loaded module. The Loader owns that module, so the
 * function pointer it hands out is good only while the Loader lives.
 */
#include "loader.h"

#include <vector>

#include "wide.h"

namespace shell::win {

std::optional<std::wstring> executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::nullopt;
        // A result that fills the buffer means the path was cut short, so the buffer doubles: 260,
        // 520 and so on to 33280, where a last cut gives up.
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        if (buffer.size() >= 32768) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::wstring> executable_folder() {
    auto path = executable_path();
    if (!path) return std::nullopt;
    const auto slash = path->find_last_of(L"\\/");
    if (slash == std::wstring::npos) return std::nullopt;
    return path->substr(0, slash);
}

Result<> Loader::load() {
    auto folder = executable_folder();
    if (!folder) return Failure{FailureKind::ExecutableFolderUnknown};
    const std::wstring path = *folder + L"\\" + LOADER_DLL;
    // Only the named file, and its own dependencies from the system folder.
    HMODULE module = LoadLibraryExW(
        path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) {
        const DWORD error = GetLastError();
        Failure missing{FailureKind::EngineLoaderNotLoaded, to_utf8(LOADER_DLL)};
        missing.where = to_utf8(path);
        missing.code = error;
        return missing;
    }
    auto create = reinterpret_cast<CreateEnvironmentFunction>(reinterpret_cast<void*>(
        GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
    if (!create) {
        FreeLibrary(module);
        Failure invalid{FailureKind::EngineLoaderInvalid};
        invalid.where = to_utf8(path);
        return invalid;
    }
    // Both members are set only after each step succeeded, so a failed load leaves nothing for the
    // destructor to free.
    module_ = module;
    create_ = create;
    return {};
}

Loader::~Loader() {
    if (module_) FreeLibrary(module_);
}

}  // namespace shell::win
