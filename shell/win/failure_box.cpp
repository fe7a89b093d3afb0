// The start-up failure in a message box when the client's own console would take it away.
#include <windows.h>

#include <array>
#include <string>

#include "shell/report.h"
#include "wide.h"

namespace shell {

namespace {

bool error_is_console() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::size_t processes_on_console() {
    std::array<DWORD, 4> processes{};
    return GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size()));
}

}  // namespace

void hold_failure_for_player(std::string_view title, std::string_view message) {
    if (!failure_vanishes_with_console(error_is_console(), processes_on_console())) return;
    MessageBoxW(nullptr, win::to_wide(message).c_str(), win::to_wide(title).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace shell
