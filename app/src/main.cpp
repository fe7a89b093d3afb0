// Process entry: arguments are ignored; a failure is printed (and, where the console would close
// with the process, also shown until the player closes it) and ends the process with 101.
#include "client.h"
#include "shell/report.h"

int main() {
    auto status = ostrelia::run_client();
    if (!status) {
        shell::report_failure(status.error().description);
        shell::hold_failure_for_player(ostrelia::WINDOW_TITLE, status.error().description);
        return 101;
    }
    return *status;
}
