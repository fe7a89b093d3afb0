#pragma once
// The commands a test queues for the stand-in (the list is in commands.cpp).

#include <string>
#include <vector>

namespace standin {

struct Runtime;

// Carries out one command line.
void run_command(Runtime* runtime, std::wstring line);

// New lines of the command file since the last look.
std::vector<std::wstring> new_commands(Runtime* runtime);

}  // namespace standin
