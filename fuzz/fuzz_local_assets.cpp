// The local asset server's input from the web view: request paths, and (as a stress of the
// decoder and the policy amendment) arbitrary brotli streams, policies and page texts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client_context.h"
#include "embedded_assets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\0');
    const std::string_view path = input.substr(0, cut);
    const std::string_view rest = cut == std::string_view::npos ? "" : input.substr(cut + 1);

    static const shell::AssetTable table = ostrelia::embedded_assets();
    const shell::LocalAssetServer server(table, ostrelia::content_security_policy("h.example"),
                                         [] { return std::uint64_t{42}; });
    const shell::HttpResponse response = server.serve(path);
    if (response.status != 200 && response.status != 404) __builtin_trap();

    const shell::AssetTable fuzzed({{"/x.html", {data + (size - rest.size()), rest.size()}}}, {},
                                   {});
    (void)fuzzed.get("/x.html");

    std::string page(rest);
    (void)shell::amend_policy(path, {{shell::PolicyHash::Kind::Script, "'sha256-x'"}}, page,
                              [] { return std::uint64_t{7}; });
    return 0;
}
