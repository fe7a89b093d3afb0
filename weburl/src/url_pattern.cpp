// URL Pattern Standard: the URLPattern object, component compilation, test and exec.

#include "weburl/url_pattern.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <new>

#include "url_pattern_internal.h"
#include "weburl/url.h"

namespace weburl {
namespace pattern {

// Compiles a URL pattern into one RE2 expression per URL component and matches URLs against them.
// Creating a pattern first reduces the input to eight component patterns, with "*" for missing
// ones, and then compiles each into a Component. Matching reduces its input to eight plain strings
// in the same way and needs all of them to match. Errors travel inside as PatternError and are
// turned into a Failure, or into a non-match, before they reach the caller. Compiled components
// are only read afterwards, so copies of a pattern can share the RE2 objects.
Component compile_component(std::string_view input, const EncodingCallback& encode,
                            const Options& options) {
    // The parts feed both the regular expression and the pattern string, so the two describe the
    // same pattern.
    const std::vector<Part> parts = parse_pattern_string(to_code_points(input), options, encode);
    RegexpSource source = generate_regexp(parts, options);
    RE2::Options re2_options;
    re2_options.set_encoding(RE2::Options::EncodingUTF8);
    re2_options.set_case_sensitive(!options.ignore_case);
    re2_options.set_log_errors(false);
    // Limits the memory RE2 may use for this expression; a pattern too large for it ends in the
    // !ok() case below.
    re2_options.set_max_mem(kRegexpMaxMemory);
    auto regexp = std::make_shared<const RE2>(source.re2, re2_options);
    if (!regexp->ok()) throw PatternError{"regular expression not supported: " + regexp->error()};
    // exec_component() pairs names and groups by position. A capturing group without a name of its
    // own would shift the pairs after it, so the pattern is refused.
    if (regexp->NumberOfCapturingGroups() != static_cast<int>(source.names.size()))
        throw PatternError{"regular expression not supported: unexpected capturing groups"};
    Component component;
    component.pattern_string = to_utf8(generate_pattern_string(parts, options));
    component.regexp = std::move(regexp);
    component.group_names = std::move(source.names);
    component.has_regexp_groups = std::any_of(
        parts.begin(), parts.end(), [](const Part& p) { return p.type == PartType::Regexp; });
    return component;
}

bool exec_component(const Component& component, std::string_view input,
                    std::vector<std::optional<std::string>>& groups) {
    // Submatch 0 is the whole match, so the named groups start at 1.
    const std::size_t count = component.group_names.size() + 1;
    std::vector<re2::StringPiece> submatches(count);
    // Anchored at both ends: a component has to match the whole input, not just a part of it.
    if (!component.regexp->Match(re2::StringPiece(input.data(), input.size()), 0, input.size(),
                                 RE2::ANCHOR_BOTH, submatches.data(), static_cast<int>(count))) {
        return false;
    }
    groups.clear();
    for (std::size_t i = 1; i < count; ++i) {
        const auto& s = submatches[i];
        // A null pointer marks a group that took no part in the match, which is kept apart from a
        // group that matched the empty string.
        groups.push_back(s.data() ? std::optional<std::string>(std::string(s.data(), s.size()))
                                  : std::nullopt);
    }
    return true;
}

// Tries the compiled pattern on each special scheme, so "http{s}?" and "*" count as special
// although neither is a scheme. The groups are scratch space.
bool matches_special_scheme(const Component& protocol) {
    static constexpr std::array<std::string_view, 6> kSpecial = {"ftp",   "file", "http",
                                                                 "https", "ws",   "wss"};
    std::vector<std::optional<std::string>> groups;
    return std::any_of(kSpecial.begin(), kSpecial.end(), [&](std::string_view scheme) {
        return exec_component(protocol, scheme, groups);
    });
}

}  // namespace pattern

using namespace pattern;

struct UrlPattern::Impl {
    Component protocol, username, password, hostname, port, pathname, search, hash;
};

namespace {

// The eight components in order, for code that treats them alike.
template <class T, class F>
void for_each_component(T& a, F&& f) {
    // Works on UrlPatternInit and on Impl because both use these member names. The base_url of an
    // init is not visited.
    f(a.protocol);
    f(a.username);
    f(a.password);
    f(a.hostname);
    f(a.port);
    f(a.pathname);
    f(a.search);
    f(a.hash);
}

UrlPatternInit process_pattern_input(const UrlPatternInput& input,
                                     std::optional<std::string_view> base_url) {
    UrlPatternInit init;
    if (const auto* text = std::get_if<std::string>(&input)) {
        const std::u32string code_points = to_code_points(*text);
        // Counts code points, not bytes, and comes before the parse so that an overlong pattern
        // costs no further work.
        if (code_points.size() > kMaxPatternLength)
            throw PatternError{"pattern too long (more than " + std::to_string(kMaxPatternLength) +
                               " characters)"};
        init = parse_constructor_string(code_points);
        // Without a base, nothing else could supply the protocol.
        if (!base_url && !init.protocol) throw PatternError{"a relative pattern needs a base URL"};
        if (base_url) init.base_url = std::string(*base_url);
    } else {
        if (base_url) throw PatternError{"a base URL cannot be given with a dictionary input"};
        init = std::get<UrlPatternInit>(input);
    }
    UrlPatternInit processed = process_init(init, InitType::Pattern, {});
    // A component that is still missing matches anything. From here on all eight hold a value,
    // which the dereferences below and in compile() need.
    for_each_component(processed, [](std::optional<std::string>& c) {
        if (!c) c = "*";
    });
    // A parsed URL has no port when it is the default of its scheme, so the pattern must expect an
    // empty one: protocol "https" with port "443" gets port "".
    if (const auto port = default_port(*processed.protocol);
        port && is_special_scheme(*processed.protocol) &&
        *processed.port == std::to_string(*port)) {
        processed.port = "";
    }
    return processed;
}

std::unique_ptr<UrlPattern::Impl> compile(const UrlPatternInit& init, UrlPatternOptions options) {
    auto impl = std::make_unique<UrlPattern::Impl>();
    const Options plain = default_options();
    // Compiled before the pathname, whose rules depend on which schemes this pattern can match.
    impl->protocol = compile_component(*init.protocol, canonicalize_protocol, plain);
    impl->username = compile_component(*init.username, canonicalize_username, plain);
    impl->password = compile_component(*init.password, canonicalize_password, plain);
    // IPv6 addresses need another canonicalization than host names, and it must be chosen before
    // the pattern is parsed.
    if (hostname_pattern_is_ipv6(*init.hostname)) {
        impl->hostname =
            compile_component(*init.hostname, canonicalize_ipv6_hostname, hostname_options());
    } else {
        impl->hostname =
            compile_component(*init.hostname, canonicalize_hostname, hostname_options());
    }
    impl->port = compile_component(
        *init.port, [](std::string_view v) { return canonicalize_port(v); }, plain);
    Options with_case = plain;
    // The caller's ignore_case reaches only pathname, search and hash; the components above keep
    // the default options.
    with_case.ignore_case = options.ignore_case;
    // If the protocol can match a special scheme, the pathname is treated as a list of segments,
    // otherwise as opaque text.
    if (matches_special_scheme(impl->protocol)) {
        Options path = pathname_options();
        path.ignore_case = options.ignore_case;
        impl->pathname = compile_component(*init.pathname, canonicalize_pathname, path);
    } else {
        impl->pathname = compile_component(*init.pathname, canonicalize_opaque_pathname, with_case);
    }
    impl->search = compile_component(*init.search, canonicalize_search, with_case);
    impl->hash = compile_component(*init.hash, canonicalize_hash, with_case);
    return impl;
}

// The component values of an exec input; no value when the input cannot match.
std::optional<UrlPatternInit> exec_values(const UrlPatternInput& input,
                                          std::optional<std::string_view> base_url,
                                          std::vector<UrlPatternInput>& inputs) {
    // Recorded as given, before any step that can end in a non-match.
    inputs.push_back(input);
    UrlPatternInit values;
    // Empty strings instead of missing values: exec() dereferences all eight, and process_init()
    // gets them as the starting values for a dictionary.
    for_each_component(values, [](std::optional<std::string>& c) { c = ""; });
    if (const auto* init = std::get_if<UrlPatternInit>(&input)) {
        try {
            return process_init(*init, InitType::Url, values);
        } catch (const PatternError&) {
            // A dictionary with an invalid value describes no URL, so it counts as a non-match and
            // not as an error.
            return std::nullopt;
        }
    }
    // Kept outside the block because the parse below takes a pointer to it.
    std::optional<Url> base;
    if (base_url) {
        auto parsed = parse(*base_url);
        if (!parsed) return std::nullopt;
        base = std::move(parsed).value();
        inputs.emplace_back(std::string(*base_url));
    }
    const auto url = parse(std::get<std::string>(input), base ? &*base : nullptr);
    if (!url) return std::nullopt;
    values.protocol = url->scheme;
    values.username = url->username;
    values.password = url->password;
    values.hostname = url->host.value_or("");
    values.port = url->port_string();
    values.pathname = url->pathname();
    values.search = url->query.value_or("");
    values.hash = url->fragment.value_or("");
    return values;
}

bool match_component(const Component& component, const std::string& input,
                     UrlPatternComponentResult& result) {
    std::vector<std::optional<std::string>> groups;
    if (!exec_component(component, input, groups)) return false;
    result.input = input;
    // Both lists have the same length, because compile_component() checked the number of groups
    // against the names.
    for (std::size_t i = 0; i < groups.size(); ++i)
        result.groups.emplace_back(component.group_names[i], groups[i]);
    return true;
}

}  // namespace

// Turns the exceptions of the steps below into a Failure. Running out of memory is reported this
// way too, since pattern input can demand a lot of it.
Result<UrlPattern> UrlPattern::create(const UrlPatternInput& input,
                                      std::optional<std::string_view> base_url,
                                      UrlPatternOptions options) {
    try {
        return UrlPattern(compile(process_pattern_input(input, base_url), options));
    } catch (const PatternError& e) {
        return Failure{e.message};
    } catch (const std::bad_alloc&) {
        return Failure{"out of memory while building the pattern"};
    }
}

// Has three outcomes: a Failure for wrong arguments, an empty optional for input that does not
// match or is no valid URL, and a filled result for a match.
Result<std::optional<UrlPatternResult>> UrlPattern::exec(
    const UrlPatternInput& input, std::optional<std::string_view> base_url) const {
    if (std::holds_alternative<UrlPatternInit>(input) && base_url)
        return Failure{"a base URL cannot be given with a dictionary input"};
    UrlPatternResult result;
    const auto values = exec_values(input, base_url, result.inputs);
    if (!values) return std::optional<UrlPatternResult>();
    // Stops at the first component that does not match. `result` may then be partly filled, but it
    // is dropped below.
    const bool matched = match_component(impl_->protocol, *values->protocol, result.protocol) &&
                         match_component(impl_->username, *values->username, result.username) &&
                         match_component(impl_->password, *values->password, result.password) &&
                         match_component(impl_->hostname, *values->hostname, result.hostname) &&
                         match_component(impl_->port, *values->port, result.port) &&
                         match_component(impl_->pathname, *values->pathname, result.pathname) &&
                         match_component(impl_->search, *values->search, result.search) &&
                         match_component(impl_->hash, *values->hash, result.hash);
    if (!matched) return std::optional<UrlPatternResult>();
    return std::optional<UrlPatternResult>(std::move(result));
}

// A Failure gives false as well, so a caller that must tell wrong arguments from a non-match needs
// exec().
bool UrlPattern::test(const UrlPatternInput& input,
                      std::optional<std::string_view> base_url) const {
    const auto result = exec(input, base_url);
    return result.has_value() && result->has_value();
}

// Like the accessors below, returns the string generated from the parsed parts, which may differ
// from the text the pattern was created with. The reference lasts until this object is assigned
// to, moved from or destroyed.
const std::string& UrlPattern::protocol() const {
    return impl_->protocol.pattern_string;
}
const std::string& UrlPattern::username() const {
    return impl_->username.pattern_string;
}
const std::string& UrlPattern::password() const {
    return impl_->password.pattern_string;
}
const std::string& UrlPattern::hostname() const {
    return impl_->hostname.pattern_string;
}
const std::string& UrlPattern::port() const {
    return impl_->port.pattern_string;
}
const std::string& UrlPattern::pathname() const {
    return impl_->pathname.pattern_string;
}
const std::string& UrlPattern::search() const {
    return impl_->search.pattern_string;
}
const std::string& UrlPattern::hash() const {
    return impl_->hash.pattern_string;
}

bool UrlPattern::has_regexp_groups() const {
    bool any = false;
    for_each_component(*impl_, [&](const Component& c) { any = any || c.has_regexp_groups; });
    return any;
}

UrlPattern::UrlPattern(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Moving leaves the source with a null impl_, so it may only be destroyed or assigned to until it
// holds a pattern again.
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;
// Copies the eight components, but the RE2 objects behind them are shared and not compiled again.
UrlPattern::UrlPattern(const UrlPattern& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
UrlPattern& UrlPattern::operator=(const UrlPattern& other) {
    // The copy is complete before the old Impl is released, so a failed allocation leaves this
    // pattern as it was.
    if (this != &other) impl_ = std::make_unique<Impl>(*other.impl_);
    return *this;
}
// Defaulted here and not in the class, because deleting impl_ needs the full definition of Impl.
UrlPattern::~UrlPattern() = default;

}  // namespace weburl
