// assetcheck PATH
// Prints the status line, the response headers and the body that the local asset server gives
// the web view for a request path, exactly as served (fresh nonces included).
#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "client_context.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: assetcheck PATH   (for example: assetcheck /)\n";
        return 2;
    }
    auto context = ostrelia::build_client_context();
    if (!context) {
        std::cerr << "assetcheck: " << context.error().description << '\n';
        return 1;
    }
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // the body's bytes as served, no CR added
#endif
    const shell::LocalAssetServer server(context->assets, context->config.csp.value_or(""));
    const shell::HttpResponse response = server.serve(argv[1]);

    std::string out =
        "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    out += "\r\n";
    out += response.body;
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
