#pragma once
// Microsoft's WebView2Loader.dll, loaded by full path from the executable's own folder (never
// through the DLL search path, where a planted copy could be found first).

#include <optional>
#include <string>

#include "shell/result.h"
#include "webview2_sdk.h"

namespace shell::win {

inline constexpr wchar_t LOADER_DLL[] = L"WebView2Loader.dll";

using CreateEnvironmentFunction = decltype(&CreateCoreWebView2EnvironmentWithOptions);

// The folder of the running executable, without a trailing separator.
std::optional<std::wstring> executable_folder();
// The running executable's full path.
std::optional<std::wstring> executable_path();

class Loader {
  public:
    // Loads the loader beside the executable.
    Result<> load();

    Loader() = default;
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;
    ~Loader();

    CreateEnvironmentFunction create_environment() const { return create_; }

  private:
    HMODULE module_ = nullptr;
    CreateEnvironmentFunction create_ = nullptr;
};

}  // namespace shell::win
