// Label glob patterns. Matching is the iterative two-cursor algorithm: on a mismatch it resumes
// after the last "*" only, so the cost is bounded by pattern length times label length.

#include "weburl/glob.h"

#include <optional>

#include "url_pattern_internal.h"

namespace weburl {
namespace {

using pattern::to_code_points;

// Where the class starting at `open` (the "[") ends, one past its "]"; no value when unclosed.
// A "]" right after "[" or "[!" / "[^" is a member, not the end.
std::optional<std::size_t> class_end(std::u32string_view p, std::size_t open) {
    std::size_t i = open + 1;
    if (i < p.size() && (p[i] == U'!' || p[i] == U'^')) ++i;
    if (i < p.size() && p[i] == U']') ++i;
    while (i < p.size() && p[i] != U']') ++i;
    if (i >= p.size()) return std::nullopt;
    return i + 1;
}

bool class_matches(std::u32string_view p, std::size_t open, std::size_t end, char32_t c) {
    std::size_t i = open + 1;
    const bool negated = p[i] == U'!' || p[i] == U'^';
    if (negated) ++i;
    bool found = false;
    const std::size_t last = end - 1;  // the closing "]"
    while (i < last) {
        const char32_t lo = p[i];
        if (i + 2 < last && p[i + 1] == U'-') {
            found = found || (c >= lo && c <= p[i + 2]);
            i += 3;
        } else {
            found = found || c == lo;
            ++i;
        }
    }
    return found != negated;
}

// Matches one pattern element at `pi` against `c`; gives the next pattern index, or no value.
std::optional<std::size_t> match_one(std::u32string_view p, std::size_t pi, char32_t c) {
    if (p[pi] == U'?') return pi + 1;
    if (p[pi] == U'[') {
        const auto end = class_end(p, pi);
        if (end && class_matches(p, pi, *end, c)) return *end;
        if (end) return std::nullopt;
    }
    return p[pi] == c ? std::optional(pi + 1) : std::nullopt;
}

}  // namespace

Result<Glob> Glob::create(std::string_view pattern) {
    const std::u32string p = to_code_points(pattern);
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] != U'[') continue;
        const auto end = class_end(p, i);
        if (!end)
            return Failure{"unclosed character class in glob pattern \"" + std::string(pattern) +
                           "\""};
        i = *end - 1;
    }
    return Glob(std::string(pattern));
}

bool Glob::matches(std::string_view label) const {
    const std::u32string p = to_code_points(pattern_);
    const std::u32string s = to_code_points(label);
    std::size_t pi = 0, si = 0;
    std::optional<std::size_t> star_p, star_s;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == U'*') {
            star_p = ++pi;
            star_s = si;
            continue;
        }
        if (pi < p.size()) {
            if (const auto next = match_one(p, pi, s[si])) {
                pi = *next;
                ++si;
                continue;
            }
        }
        if (!star_p) return false;
        // Let the last "*" take one more character and retry from just after it.
        pi = *star_p;
        si = ++*star_s;
    }
    while (pi < p.size() && p[pi] == U'*') ++pi;
    return pi == p.size();
}

}  // namespace weburl
