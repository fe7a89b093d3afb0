#pragma once
// Label glob patterns: "*" any run, "?" one character, "[...]" a class ("[!...]" or "[^...]"
// negates, "a-z" ranges); everything else is literal. Matching is linear-time bounded (no
// backtracking blow-up).

#include <string>
#include <string_view>

#include "weburl/result.h"

namespace weburl {

class Glob {
  public:
    // A pattern whose class is not closed is an error.
    static Result<Glob> create(std::string_view pattern);
    bool matches(std::string_view label) const;
    const std::string& pattern() const { return pattern_; }

  private:
    explicit Glob(std::string pattern) : pattern_(std::move(pattern)) {}
    std::string pattern_;
};

}  // namespace weburl
