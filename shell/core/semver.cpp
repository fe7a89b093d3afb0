// Semantic Versioning 2.0.0 parsing.
#include <charconv>

#include "shell/context.h"

namespace shell {
namespace {

bool is_identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A numeric identifier: digits, no leading zero, within 64 bits.
bool parse_number(std::string_view text, std::uint64_t& out) {
    // A lone `0` passes, `01` doesn't.
    if (!all_digits(text) || (text.size() > 1 && text.front() == '0')) return false;
    // from_chars reports overflow, so 18446744073709551616 is rejected rather than wrapped.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// Dot-separated, non-empty identifiers; numeric ones without leading zeros when `numeric_rule`.
bool valid_identifiers(std::string_view text, bool numeric_rule) {
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        // Catches empty text, a leading dot, doubled dots and a trailing dot, which leaves an
        // empty last part.
        if (part.empty()) return false;
        for (char c : part) {
            if (!is_identifier_char(c)) return false;
        }
        if (numeric_rule && all_digits(part) && part.size() > 1 && part.front() == '0')
            return false;
        if (dot == std::string_view::npos) return true;
        text.remove_prefix(dot + 1);
    }
}

}  // namespace

// Cuts the text from the right: build first, then pre-release, then the three numbers.
// `1.2.3-rc.1+b5` yields build `b5`, pre-release `rc.1` and the core `1.2.3`.
Result<SemVer> SemVer::parse(std::string_view text) {
    const Failure invalid{"invalid semantic version \"" + std::string(text) + "\""};
    SemVer version;

    std::string_view core = text;
    // The build must go before the search for a dash, since it may contain one: in `1.0.0+a-b`
    // there is no pre-release.
    if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
        version.build = std::string(core.substr(plus + 1));
        // Build identifiers may have leading zeros, so `+001` is valid while `-001` is not.
        if (!valid_identifiers(version.build, false)) return invalid;
        core = core.substr(0, plus);
    }
    // Only the first dash separates; later ones belong to the pre-release, as in `1.0.0-x-y`.
    if (const std::size_t dash = core.find('-'); dash != std::string_view::npos) {
        version.pre_release = std::string(core.substr(dash + 1));
        if (!valid_identifiers(version.pre_release, true)) return invalid;
        core = core.substr(0, dash);
    }

    std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t dot = core.find('.');
        if ((i < 2) == (dot == std::string_view::npos)) return invalid;
        if (!parse_number(core.substr(0, dot), *fields[i])) return invalid;
        core = i < 2 ? core.substr(dot + 1) : std::string_view{};
    }
    return version;
}

}  // namespace shell
