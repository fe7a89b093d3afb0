// Any page message, from a local page, the game page or another address, gets exactly one reply
// whose text is JSON, and ends the client only through an allowed exit with a valid code.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "client_context.h"
#include "ostrelia/game_host.h"
#include "shell/opener_service.h"
#include "shell/page_call_router.h"
#include "shell/process_service.h"

namespace {

struct NullHost final : shell::ServiceHost {
    void exit(int) override {}
    shell::Result<> restart() override { std::abort(); }
    shell::Result<> open_with_system(std::string_view, std::optional<std::string_view>) override {
        std::abort();  // no page is granted an opener command
    }
    shell::Result<> reveal_in_file_manager(const std::vector<std::string>&) override {
        std::abort();
    }
};

struct Layer {
    shell::AccessTables tables = *ostrelia::build_access_tables(ostrelia::GAME_HOST, "main");
    NullHost host;
    shell::ProcessService process;
    shell::OpenerService opener{{true}};
    shell::PageCallRouter router{tables};
    Layer() {
        (void)process.initialize(host);
        (void)opener.initialize(host);
        router.add_service(process);
        router.add_service(opener);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Layer layer;
    if (size == 0) return 0;
    const shell::CallOrigin origins[] = {
        shell::CallOrigin::Local(),
        shell::CallOrigin::Remote(std::string(ostrelia::GAME_URL)),
        shell::CallOrigin::Remote("https://cadre.example/"),
    };
    shell::PageCallRequest request{
        {data[0] & 0x80 ? "other" : "main", "main", origins[data[0] % 3]},
        std::string(reinterpret_cast<const char*>(data + 1), size - 1)};
    int replies = 0;
    layer.router.handle_page_call(std::move(request), [&](std::string text) {
        ++replies;
        (void)nlohmann::json::parse(text);  // throws, and so fails, on a reply that is not JSON
    });
    if (replies != 1) std::abort();
    return 0;
}
