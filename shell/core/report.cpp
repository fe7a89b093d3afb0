/*
 * Writes a failure message and a newline to standard error. On Windows a real console gets UTF-16
 * text directly, and everything else gets the bytes unchanged.
 */
#include "shell/report.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace shell {

#ifdef _WIN32
namespace {

bool write_to_console(HANDLE handle, std::string_view text) {
    DWORD mode = 0;
    // Fails for a handle that is no console, such as a file or pipe, which sends the caller to its
    // fwrite.
    if (!GetConsoleMode(handle, &mode)) return false;
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
    DWORD written = 0;
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

}  // namespace
#endif

bool failure_vanishes_with_console(bool error_is_console, std::size_t processes_on_console) {
    // A count of one means no other process, such as a command prompt, keeps the console open.
    return error_is_console && processes_on_console == 1;
}

void report_failure(std::string_view message) {
    std::string line(message);
    line += '\n';
#ifdef _WIN32
    // The console write bypasses stdio, so earlier buffered output has to go first to keep its
    // order.
    std::fflush(stderr);
    if (write_to_console(GetStdHandle(STD_ERROR_HANDLE), line)) return;
#endif
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace shell
