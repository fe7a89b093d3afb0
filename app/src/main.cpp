// Process entry: arguments are ignored; a failure is printed and ends the process with 101.
#include <cstdio>

#include "client.h"

int main() {
    auto status = ostrelia::run_client();
    if (!status) {
        std::fprintf(stderr, "%s\n", status.error().description.c_str());
        return 101;
    }
    return *status;
}
