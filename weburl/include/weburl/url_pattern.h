#pragma once
// The WHATWG URL Pattern Standard: construction, test and exec.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "weburl/result.h"

namespace weburl {

// URLPatternInit: any subset of the components, and a base URL.
struct UrlPatternInit {
    std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash;
    std::optional<std::string> base_url;
};

using UrlPatternInput = std::variant<std::string, UrlPatternInit>;

struct UrlPatternOptions {
    bool ignore_case = false;
};

// One component's match: its input and its groups in pattern order (an unmatched optional group
// has no value).
struct UrlPatternComponentResult {
    std::string input;
    std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct UrlPatternResult {
    std::vector<UrlPatternInput> inputs;
    UrlPatternComponentResult protocol, username, password, hostname, port, pathname, search, hash;
};

class UrlPattern {
  public:
    // new URLPattern(input, baseURL?, options?). A base URL with a dictionary input is an error.
    static Result<UrlPattern> create(const UrlPatternInput& input,
                                     std::optional<std::string_view> base_url = std::nullopt,
                                     UrlPatternOptions options = {});

    // exec(input, baseURL?): no value when the input does not match; a Failure when it cannot be
    // used (a base URL with a dictionary input).
    Result<std::optional<UrlPatternResult>> exec(
        const UrlPatternInput& input,
        std::optional<std::string_view> base_url = std::nullopt) const;
    // test(input, baseURL?): false also when exec would fail.
    bool test(const UrlPatternInput& input,
              std::optional<std::string_view> base_url = std::nullopt) const;
    // Matches an already parsed URL's href (the common case for callers with a parsed URL).
    bool test(std::string_view href) const { return test(UrlPatternInput{std::string(href)}); }
    // Exact matches for text arguments, which the two overloads above would otherwise share.
    bool test(const char* href) const { return test(std::string_view(href)); }
    bool test(const std::string& href) const { return test(std::string_view(href)); }

    // The component pattern strings, as the getters of the API return them.
    const std::string& protocol() const;
    const std::string& username() const;
    const std::string& password() const;
    const std::string& hostname() const;
    const std::string& port() const;
    const std::string& pathname() const;
    const std::string& search() const;
    const std::string& hash() const;
    bool has_regexp_groups() const;

    UrlPattern(UrlPattern&&) noexcept;
    UrlPattern& operator=(UrlPattern&&) noexcept;
    UrlPattern(const UrlPattern&);
    UrlPattern& operator=(const UrlPattern&);
    ~UrlPattern();

    struct Impl;

  private:
    explicit UrlPattern(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace weburl
