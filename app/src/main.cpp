// Process entry: arguments are ignored; a failure is printed and ends the process with 101.
#include "client.h"
#include "shell/report.h"

int main() {
    auto status = ostrelia::run_client();
    if (!status) {
        shell::report_failure(status.error().description);
        return 101;
    }
    return *status;
}
