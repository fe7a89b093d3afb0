#pragma once
// Start-up failure reports on standard error, legible wherever it goes.

#include <string_view>

namespace shell {

// Writes `message` and a line end to standard error: UTF-16 to a Windows console (whose code page
// would garble UTF-8), UTF-8 bytes anywhere else (a file, a pipe, a terminal).
void report_failure(std::string_view message);

}  // namespace shell
