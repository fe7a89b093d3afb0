// urlcheck: developers' CLI over weburl.
//   urlcheck parse INPUT [BASE]
//   urlcheck pattern            (JSON lines on standard input)
//   urlcheck glob PATTERN LABEL

#include <iostream>
#include <string>
#include <vector>

#include "commands.h"

#ifdef _WIN32
// shellapi.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>
// clang-format on
#endif

namespace {

constexpr const char* kUsage =
    "usage: urlcheck parse INPUT [BASE]\n"
    "       urlcheck pattern < lines of {\"pattern\": [...], \"inputs\": [...]}\n"
    "       urlcheck glob PATTERN LABEL\n";

// The arguments as UTF-8 (on Windows from the wide command line, whatever the code page).
std::vector<std::string> arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    std::vector<std::string> out;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide && i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(size > 0 ? size - 1 : 0, '\0');
        if (size > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
        out.push_back(std::move(arg));
    }
    LocalFree(wide);
    return out;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

int usage() {
    std::cerr << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    const std::vector<std::string> args = arguments(argc, argv);
    if (args.size() < 2) return usage();
    const std::string& command = args[1];
    if (command == "parse" && (args.size() == 3 || args.size() == 4)) {
        return urlcheck::run_parse(
            args[2], args.size() == 4 ? std::optional<std::string_view>(args[3]) : std::nullopt,
            std::cout);
    }
    if (command == "pattern" && args.size() == 2) return urlcheck::run_pattern(std::cin, std::cout);
    if (command == "glob" && args.size() == 4)
        return urlcheck::run_glob(args[2], args[3], std::cout, std::cerr);
    return usage();
}
