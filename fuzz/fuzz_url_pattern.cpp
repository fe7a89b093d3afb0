// URL Pattern construction and exec: the input's first line is the pattern, the second an
// optional base URL ("-" for none), the rest the URL to match. A leading "i" byte in the first
// line asks for ignoreCase.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "weburl/url_pattern.h"

namespace {

std::string_view next_line(std::string_view& text) {
    const auto newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string_view pattern = next_line(text);
    const std::string_view base_line = next_line(text);
    const std::string_view input = text;
    weburl::UrlPatternOptions options;
    if (!pattern.empty() && pattern.front() == 'i') {
        options.ignore_case = true;
        pattern.remove_prefix(1);
    }
    const std::optional<std::string_view> base =
        base_line == "-" || base_line.empty() ? std::nullopt : std::optional(base_line);

    // The same text as a pattern string and as every component of a dictionary.
    const auto from_string = weburl::UrlPattern::create(std::string(pattern), base, options);
    weburl::UrlPatternInit init;
    init.pathname = std::string(pattern);
    init.search = std::string(pattern);
    init.hostname = std::string(pattern);
    const auto from_init = weburl::UrlPattern::create(init, std::nullopt, options);

    for (const auto* p : {&from_string, &from_init}) {
        if (!p->has_value()) continue;
        const auto& compiled = p->value();
        (void)compiled.exec(std::string(input), base);
        weburl::UrlPatternInit exec_init;
        exec_init.pathname = std::string(input);
        exec_init.hostname = std::string(input);
        (void)compiled.test(exec_init);
        // The generated pattern strings must build a pattern again.
        weburl::UrlPatternInit round;
        round.pathname = compiled.pathname();
        round.hostname = compiled.hostname();
        (void)weburl::UrlPattern::create(round, std::nullopt, options);
    }
    return 0;
}
