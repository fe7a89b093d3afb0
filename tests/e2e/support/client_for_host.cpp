// Test-only: the client for a game host named on the command line, to reproduce the start-up
// failures that the product, with its checked built-in host, cannot meet (a host that does not
// parse). Same entry as the product's otherwise.
#include <cstdio>

#include "client.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GAME_HOST\n", argv[0]);
        return 2;
    }
    auto status = ostrelia::run_client(argv[1]);
    if (!status) {
        std::fprintf(stderr, "%s\n", status.error().description.c_str());
        return 101;
    }
    return *status;
}
