// Translation of the regular-expression groups of a URL pattern from ECMAScript syntax (with the
// "u" flag, as the URL Pattern Standard compiles them) into RE2 syntax.
//
// RE2 runs in linear time but is not ECMAScript: every construct is translated deliberately to
// the RE2 form with the same meaning, and anything without one is rejected rather than passed
// through. What differs from a browser:
// - refused ("regular expression not supported"): lookahead, lookbehind, backreferences, named
//   groups, group modifiers, nested classes and class set operations (the v flag's), lone
//   surrogates, repetition counts above 1000, \P{...},  and \B with ignoreCase, properties RE2
//   lacks (binary properties, Script_Extensions, short script aliases, C/Other and Cn, whose
//   ECMAScript sets include unassigned code points);
// - translated: "." and [^] to explicit sets, \d \s \w \D \S \W to ECMAScript's own sets, ^ and $
//   to text anchors;
// - kept as RE2 does it: case folding (Unicode simple folding) and the Unicode version of the
//   \p tables are RE2's; syntax the u flag accepts but the v flag refuses ("[(]") is accepted.

#include <re2/re2.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "url_pattern_internal.h"

namespace weburl::pattern {
namespace {

using Interval = std::pair<char32_t, char32_t>;
using IntervalSet = std::vector<Interval>;

constexpr char32_t kMaxCodePoint = 0x10FFFF;

[[noreturn]] void unsupported(const std::string& what) {
    throw PatternError{"regular expression not supported: " + what};
}
[[noreturn]] void invalid(const std::string& what) {
    throw PatternError{"invalid regular expression: " + what};
}

std::string hex(char32_t c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[c & 0xF]);
        c >>= 4;
    } while (c != 0);
    return digits;
}

std::string literal(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return std::string(1, char(c));
    return "\\x{" + hex(c) + "}";
}

std::string interval_item(const Interval& i) {
    return i.first == i.second ? literal(i.first) : literal(i.first) + "-" + literal(i.second);
}

IntervalSet complement(const IntervalSet& sorted) {
    IntervalSet out;
    char32_t next = 0;
    for (const auto& [lo, hi] : sorted) {
        if (lo > next) out.emplace_back(next, lo - 1);
        next = hi + 1;
    }
    if (next <= kMaxCodePoint) out.emplace_back(next, kMaxCodePoint);
    return out;
}

// ECMAScript's \s: WhiteSpace and LineTerminator.
const IntervalSet& whitespace() {
    static const IntervalSet set = {
        {0x09, 0x0D},     {0x20, 0x20},     {0xA0, 0xA0},     {0x1680, 0x1680}, {0x2000, 0x200A},
        {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF}};
    return set;
}

// ECMAScript's \w; with the i and u flags it also holds U+017F and U+212A, which fold into it.
IntervalSet word_characters(bool ignore_case) {
    IntervalSet set = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
    if (ignore_case) {
        set.emplace_back(0x017F, 0x017F);
        set.emplace_back(0x212A, 0x212A);
    }
    return set;
}

struct NamedCategory {
    std::string_view long_name, short_name;
};
// General_Category values that RE2 knows under the same meaning. "C"/"Other" and "Cn" are left out:
// ECMAScript counts unassigned code points in them, RE2 does not.
constexpr std::array<NamedCategory, 35> kCategories = {{
    {"Letter", "L"},
    {"Uppercase_Letter", "Lu"},
    {"Lowercase_Letter", "Ll"},
    {"Titlecase_Letter", "Lt"},
    {"Modifier_Letter", "Lm"},
    {"Other_Letter", "Lo"},
    {"Mark", "M"},
    {"Nonspacing_Mark", "Mn"},
    {"Spacing_Mark", "Mc"},
    {"Enclosing_Mark", "Me"},
    {"Number", "N"},
    {"Decimal_Number", "Nd"},
    {"Letter_Number", "Nl"},
    {"Other_Number", "No"},
    {"Punctuation", "P"},
    {"Connector_Punctuation", "Pc"},
    {"Dash_Punctuation", "Pd"},
    {"Open_Punctuation", "Ps"},
    {"Close_Punctuation", "Pe"},
    {"Initial_Punctuation", "Pi"},
    {"Final_Punctuation", "Pf"},
    {"Other_Punctuation", "Po"},
    {"Symbol", "S"},
    {"Math_Symbol", "Sm"},
    {"Currency_Symbol", "Sc"},
    {"Modifier_Symbol", "Sk"},
    {"Other_Symbol", "So"},
    {"Separator", "Z"},
    {"Space_Separator", "Zs"},
    {"Line_Separator", "Zl"},
    {"Paragraph_Separator", "Zp"},
    {"Control", "Cc"},
    {"Format", "Cf"},
    {"Private_Use", "Co"},
    {"Surrogate", "Cs"},
}};

std::optional<std::string_view> general_category(std::string_view name) {
    for (const auto& c : kCategories) {
        if (name == c.long_name || name == c.short_name) return c.short_name;
    }
    // The other aliases of PropertyValueAliases.txt that ECMAScript accepts.
    if (name == "digit") return "Nd";
    if (name == "Combining_Mark") return "M";
    if (name == "punct") return "P";
    if (name == "cntrl") return "Cc";
    return std::nullopt;
}

// RE2 also takes one- and two-letter category names with \p; only longer names are scripts.
bool re2_knows_script(const std::string& name) {
    if (name.size() <= 2) return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')) return false;
    }
    RE2::Options options;
    options.set_log_errors(false);
    const RE2 probe("\\p{" + name + "}", options);
    return probe.ok() && !general_category(name);
}

class Translator {
  public:
    Translator(std::u32string_view source, bool ignore_case)
        : s_(source), ignore_case_(ignore_case) {}

    std::string run() {
        while (i_ < s_.size()) term();
        if (depth_ != 0) invalid("unterminated group");
        return std::move(out_);
    }

  private:
    bool at_end() const { return i_ >= s_.size(); }
    char32_t peek(std::size_t ahead = 0) const {
        return i_ + ahead < s_.size() ? s_[i_ + ahead] : 0;
    }
    char32_t take() {
        if (at_end()) invalid("unexpected end");
        return s_[i_++];
    }

    void atom(const std::string& text) {
        out_ += text;
        can_quantify_ = true;
    }
    void assertion(const std::string& text) {
        out_ += text;
        can_quantify_ = false;
    }

    void term() {
        const char32_t c = take();
        switch (c) {
            case U'|':
                return assertion("|");
            case U'(':
                return open_group();
            case U')':
                return close_group();
            case U'*':
            case U'+':
            case U'?':
                return quantifier(std::string(1, char(c)));
            case U'{':
                return braced_quantifier();
            case U'}':
            case U']':
                invalid("lone '" + std::string(1, char(c)) + "'");
            case U'^':
                return assertion("\\A");
            case U'$':
                return assertion("\\z");
            case U'.':
                return atom("[^\\x{A}\\x{D}\\x{2028}\\x{2029}]");
            case U'[':
                return atom(character_class());
            case U'\\':
                return escape();
            default:
                return atom(literal(c));
        }
    }

    void open_group() {
        if (peek() != U'?') unsupported("capturing groups inside a regexp group");
        ++i_;
        const char32_t kind = take();
        if (kind == U'=' || kind == U'!') unsupported("lookahead");
        if (kind == U'<' && (peek() == U'=' || peek() == U'!')) unsupported("lookbehind");
        if (kind == U'<') unsupported("named groups");
        if (kind != U':') unsupported("group modifiers");
        if (++depth_ > kMaxRegexpNesting) unsupported("groups nested too deeply");
        assertion("(?:");
    }

    void close_group() {
        if (depth_ == 0) invalid("unmatched ')'");
        --depth_;
        atom(")");
    }

    void quantifier(const std::string& text) {
        if (!can_quantify_) invalid("nothing to repeat");
        out_ += text;
        if (peek() == U'?') {
            ++i_;
            out_ += "?";
        }
        can_quantify_ = false;
    }

    std::optional<std::uint32_t> decimal() {
        std::uint32_t value = 0;
        std::size_t digits = 0;
        while (peek() >= U'0' && peek() <= U'9') {
            value = std::min<std::uint32_t>(value * 10 + (take() - U'0'), 100000);
            ++digits;
        }
        return digits ? std::optional(value) : std::nullopt;
    }

    void braced_quantifier() {
        const auto min = decimal();
        if (!min) invalid("lone '{'");
        std::optional<std::uint32_t> max = min;
        bool open_ended = false;
        if (peek() == U',') {
            ++i_;
            max = decimal();
            open_ended = !max;
        }
        if (take() != U'}') invalid("lone '{'");
        if (!open_ended && *max < *min) invalid("numbers out of order in {} quantifier");
        // RE2 caps counted repetition at 1000.
        if (*min > 1000 || (max && *max > 1000)) unsupported("repetition count above 1000");
        std::string text = "{" + std::to_string(*min);
        if (open_ended) text += ",";
        if (max && max != min) text += "," + std::to_string(*max);
        quantifier(text + "}");
    }

    std::optional<std::uint32_t> hex_digits(std::size_t count) {
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const char32_t c = peek(k);
            int d = c >= '0' && c <= '9'   ? int(c - '0')
                    : c >= 'a' && c <= 'f' ? int(c - 'a' + 10)
                    : c >= 'A' && c <= 'F' ? int(c - 'A' + 10)
                                           : -1;
            if (d < 0) return std::nullopt;
            value = value * 16 + std::uint32_t(d);
        }
        i_ += count;
        return value;
    }

    char32_t unicode_escape() {
        if (peek() == U'{') {
            ++i_;
            std::uint32_t value = 0;
            std::size_t digits = 0;
            while (peek() != U'}') {
                const auto d = hex_digits(1);
                if (!d) invalid("bad \\u{...} escape");
                value = std::min<std::uint32_t>(value * 16 + *d, 0x110000);
                ++digits;
            }
            ++i_;
            if (digits == 0 || value > kMaxCodePoint) invalid("bad \\u{...} escape");
            if (value >= 0xD800 && value <= 0xDFFF) unsupported("lone surrogates");
            return value;
        }
        const auto unit = hex_digits(4);
        if (!unit) invalid("bad \\u escape");
        if (*unit >= 0xD800 && *unit <= 0xDBFF && peek() == U'\\' && peek(1) == U'u') {
            const std::size_t back = i_;
            i_ += 2;
            const auto trail = hex_digits(4);
            if (trail && *trail >= 0xDC00 && *trail <= 0xDFFF)
                return 0x10000 + ((*unit - 0xD800) << 10) + (*trail - 0xDC00);
            i_ = back;
        }
        if (*unit >= 0xD800 && *unit <= 0xDFFF) unsupported("lone surrogates");
        return *unit;
    }

    // CharacterEscape with the u flag; `in_class` also allows "\-".
    char32_t character_escape(char32_t c, bool in_class) {
        switch (c) {
            case U'f':
                return 0x0C;
            case U'n':
                return 0x0A;
            case U'r':
                return 0x0D;
            case U't':
                return 0x09;
            case U'v':
                return 0x0B;
            case U'c': {
                const char32_t letter = peek();
                if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')))
                    invalid("bad \\c escape");
                ++i_;
                return letter % 32;
            }
            case U'0':
                if (peek() >= U'0' && peek() <= U'9') invalid("bad \\0 escape");
                return 0;
            case U'x': {
                const auto value = hex_digits(2);
                if (!value) invalid("bad \\x escape");
                return *value;
            }
            case U'u':
                return unicode_escape();
            default:
                break;
        }
        if (std::u32string_view(U"^$\\.*+?()[]{}|/").find(c) != std::u32string_view::npos) return c;
        if (in_class && c == U'-') return c;
        if (c >= U'1' && c <= U'9') unsupported("backreferences");
        if (c == U'k') unsupported("backreferences");
        invalid("invalid escape");
    }

    // \d \D \s \S \w \W as interval sets.
    std::optional<IntervalSet> class_escape_set(char32_t c) const {
        switch (c) {
            case U'd':
                return IntervalSet{{'0', '9'}};
            case U'D':
                return complement({{'0', '9'}});
            case U's':
                return whitespace();
            case U'S':
                return complement(whitespace());
            case U'w':
                return word_characters(ignore_case_);
            case U'W':
                return complement(word_characters(ignore_case_));
            default:
                return std::nullopt;
        }
    }

    // \p{...} or \P{...}, after the letter: an RE2 class item.
    std::string property(bool negated) {
        if (take() != U'{') invalid("bad property escape");
        std::string body;
        while (peek() != U'}') {
            const char32_t c = take();
            if (c >= 0x80) invalid("bad property escape");
            body.push_back(char(c));
        }
        ++i_;
        // With the i flag, ECMAScript (u flag) closes \P{..} under case folding after the
        // complement and RE2 before it: the two disagree.
        if (negated && ignore_case_) unsupported("\\P{...} with ignoreCase");
        const std::string p = negated ? "\\P" : "\\p";
        const auto equals = body.find('=');
        if (equals == std::string::npos) {
            if (const auto gc = general_category(body)) return p + "{" + std::string(*gc) + "}";
            if (body == "Any" && !negated) return "\\x{0}-\\x{10FFFF}";
            if (body == "ASCII") return negated ? "\\x{80}-\\x{10FFFF}" : "\\x{0}-\\x{7F}";
            if (re2_knows_script(body)) invalid("a script needs \\p{Script=...}");
            unsupported("property \\p{" + body + "}");
        }
        const std::string key = body.substr(0, equals);
        const std::string value = body.substr(equals + 1);
        if (key == "General_Category" || key == "gc") {
            if (const auto gc = general_category(value)) return p + "{" + std::string(*gc) + "}";
        } else if ((key == "Script" || key == "sc") && re2_knows_script(value)) {
            return p + "{" + value + "}";
        }
        unsupported("property \\p{" + body + "}");
    }

    void escape() {
        const char32_t c = take();
        if (c == U'b' || c == U'B') {
            // RE2's word boundary is the ASCII one; ECMAScript's with the i flag is not.
            if (ignore_case_) unsupported("\\b and \\B with ignoreCase");
            return assertion(c == U'b' ? "\\b" : "\\B");
        }
        if (const auto set = class_escape_set(c)) return atom(class_from(*set, false));
        if (c == U'p' || c == U'P') return atom("[" + property(c == U'P') + "]");
        atom(literal(character_escape(c, false)));
    }

    static std::string class_from(const IntervalSet& set, bool negated) {
        std::string items;
        for (const auto& interval : set) items += interval_item(interval);
        return class_text(items, negated);
    }

    static std::string class_text(const std::string& items, bool negated) {
        if (items.empty()) return negated ? "[\\x{0}-\\x{10FFFF}]" : "[^\\x{0}-\\x{10FFFF}]";
        return std::string(negated ? "[^" : "[") + items + "]";
    }

    // One ClassAtom: a single code point, or the items of a class escape.
    struct ClassAtom {
        std::optional<char32_t> code_point;
        std::string items;
    };

    ClassAtom class_atom() {
        const char32_t c = take();
        if (c == U'[') unsupported("nested character classes");
        if ((c == U'&' && peek() == U'&') || (c == U'-' && peek() == U'-'))
            unsupported("class set operations");
        if (c != U'\\') return {c, {}};
        const char32_t e = take();
        if (e == U'b') return {char32_t{0x08}, {}};
        if (const auto set = class_escape_set(e)) {
            ClassAtom a;
            for (const auto& interval : *set) a.items += interval_item(interval);
            return a;
        }
        if (e == U'p' || e == U'P') return {std::nullopt, property(e == U'P')};
        return {character_escape(e, true), {}};
    }

    std::string character_class() {
        const bool negated = peek() == U'^';
        if (negated) ++i_;
        std::string items;
        while (true) {
            if (at_end()) invalid("unterminated character class");
            if (peek() == U']') {
                ++i_;
                break;
            }
            const ClassAtom first = class_atom();
            if (peek() == U'-' && peek(1) != U']' && peek(1) != 0) {
                ++i_;
                if (peek() == U'-') unsupported("class set operations");
                const ClassAtom last = class_atom();
                if (!first.code_point || !last.code_point) invalid("class escape in a range");
                if (*first.code_point > *last.code_point)
                    invalid("range out of order in character class");
                items += interval_item({*first.code_point, *last.code_point});
                continue;
            }
            items += first.code_point ? literal(*first.code_point) : first.items;
        }
        return class_text(items, negated);
    }

    std::u32string_view s_;
    bool ignore_case_;
    std::size_t i_ = 0;
    std::size_t depth_ = 0;
    bool can_quantify_ = false;
    std::string out_;
};

}  // namespace

std::string translate_regexp(std::u32string_view source, bool ignore_case) {
    return Translator(source, ignore_case).run();
}

}  // namespace weburl::pattern
