// The start-up failure stays where standard error shows it: the desktop starts the client without
// a terminal, and a terminal the player started it from stays open.
#include "shell/report.h"

namespace shell {

void hold_failure_for_player(std::string_view /*title*/, std::string_view /*message*/) {}

}  // namespace shell
