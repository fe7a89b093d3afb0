#pragma once
// Start-up failure reports on standard error, legible wherever it goes.

#include <cstddef>
#include <string_view>

namespace shell {

// Writes `message` and a line end to standard error: UTF-16 to a Windows console (whose code page
// would garble UTF-8), UTF-8 bytes anywhere else (a file, a pipe, a terminal).
void report_failure(std::string_view message);

// Whether a failure written to standard error vanishes before the player can read it: standard
// error is a console, and no other process (such as the shell that started the client) shares
// that console, so it was made for this process and closes with it (a client started from the
// desktop on Windows).
bool failure_vanishes_with_console(bool error_is_console, std::size_t processes_on_console);

// Where the failure vanishes with the console, also shows `message` in a message box titled
// `title` and returns when the player has closed it; elsewhere does nothing. Defined by the back
// end (Linux starts the client from the desktop without a terminal, and a terminal stays open).
void hold_failure_for_player(std::string_view title, std::string_view message);

}  // namespace shell
