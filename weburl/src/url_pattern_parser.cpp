// URL Pattern Standard: parsing a pattern string into parts, and generating the pattern string
// and the regular expression of a part list.

#include <algorithm>

#include "url_pattern_internal.h"

namespace weburl::pattern {

// Turns a pattern string into a list of parts, and a list of parts back into a normalized pattern
// string or into an RE2 regular expression. PatternParser gathers plain characters in pending_ and
// flushes them as one fixed-text part before a group is added, which keeps the parts in input
// order. The Options decide which character a segment wildcard stops at and which one is absorbed
// as a group's prefix. The same options must be used for parsing and for both generators, or the
// output would not mean what was parsed.
Options default_options() {
    return {};
}
// Has a delimiter but no prefix: in "a.:b" the dot stays fixed text and does not become part of
// the group.
Options hostname_options() {
    return Options{U".", U"", false};
}
// The slash is also the prefix, so in "/a/:id?" the slash before the name is optional together
// with it, and "/a" matches.
Options pathname_options() {
    return Options{U"/", U"/", false};
}

// The result, parsed as a pattern, gives the input back as literal text: "a+b" becomes "a\+b".
std::u32string escape_pattern_string(std::u32string_view input) {
    std::u32string result;
    for (char32_t c : input) {
        if (std::u32string_view(U"+*?:{}()\\").find(c) != std::u32string_view::npos)
            result.push_back(U'\\');
        result.push_back(c);
    }
    return result;
}

namespace {

// Escapes text for the ECMAScript-syntax pattern strings that the standard compares against.
std::u32string escape_regexp_source(std::u32string_view input) {
    std::u32string result;
    for (char32_t c : input) {
        if (std::u32string_view(U".+*?^${}()[]|/\\").find(c) != std::u32string_view::npos)
            result.push_back(U'\\');
        result.push_back(c);
    }
    return result;
}

// Escapes text as an RE2 literal.
void append_re2_literal(std::string& out, std::u32string_view text) {
    for (char32_t c : text) {
        // Letters and digits must stay bare, because a backslash would turn them into classes or
        // assertions such as "\d" and "\b".
        const bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
        if (!word && c >= 0x20 && c < 0x7F) out.push_back('\\');
        // Control characters are written as two hex digits, enough for values up to 0x7F: a tab
        // becomes "\x{09}".
        if (c < 0x20 || c == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x{";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
            out.push_back('}');
            continue;
        }
        append_utf8(out, c);
    }
}

std::string modifier_string(Modifier m) {
    switch (m) {
        case Modifier::Optional:
            return "?";
        case Modifier::ZeroOrMore:
            return "*";
        case Modifier::OneOrMore:
            return "+";
        case Modifier::None:
            break;
    }
    return "";
}

// Keeps references to the options and the encoder, so both must live until run returns. An
// instance is good for one run, which moves the parts out.
class PatternParser {
  public:
    PatternParser(std::u32string_view input, const Options& options, const EncodingCallback& encode)
        : tokens_(tokenize(input, TokenizePolicy::Strict)),
          encode_(encode),
          options_(options),
          segment_wildcard_(segment_wildcard_regexp(options)) {}

    // Every pass consumes at least one token or throws, so the loop ends.
    std::vector<Part> run() {
        while (index_ < tokens_.size()) {
            // The order of these attempts follows the syntax: an optional prefix character, a
            // name, then a regexp or wildcard. "/:id(a+)" is consumed whole in one pass.
            const Token* char_token = try_consume(TokenType::Char);
            const Token* name_token = try_consume(TokenType::Name);
            const Token* regexp_token = try_consume_regexp_or_wildcard(name_token);
            if (name_token || regexp_token) {
                std::u32string prefix = char_token ? char_token->value : U"";
                // Only the options' prefix character joins the group. In "a:id" the "a" is
                // ordinary text and goes to the pending run.
                if (!prefix.empty() && prefix != options_.prefix) {
                    pending_ += prefix;
                    prefix.clear();
                }
                // Text before the group has to become a part before the group does.
                flush_pending();
                const Token* modifier = try_consume_modifier();
                add_part(prefix, name_token, regexp_token, U"", modifier);
                continue;
            }
            const Token* fixed = char_token ? char_token : try_consume(TokenType::EscapedChar);
            if (fixed) {
                pending_ += fixed->value;
                continue;
            }
            if (try_consume(TokenType::Open)) {
                // Inside braces any text may be prefix or suffix, as in "{a:id b}", and a modifier
                // after the brace covers all of it.
                std::u32string prefix = consume_text();
                name_token = try_consume(TokenType::Name);
                regexp_token = try_consume_regexp_or_wildcard(name_token);
                std::u32string suffix = consume_text();
                consume_required(TokenType::Close);
                const Token* modifier = try_consume_modifier();
                add_part(prefix, name_token, regexp_token, suffix, modifier);
                continue;
            }
            // Whatever is left must be the end. A stray "}" or a modifier with nothing before it
            // throws here.
            flush_pending();
            consume_required(TokenType::End);
        }
        return std::move(parts_);
    }

  private:
    // The pointer stays valid because tokens_ does not change after construction.
    const Token* try_consume(TokenType type) {
        if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
        return &tokens_[index_++];
    }
    // An asterisk has its own token type, since it can be a modifier or a wildcard. In "**" the
    // first is the wildcard and the second its modifier.
    const Token* try_consume_modifier() {
        const Token* token = try_consume(TokenType::OtherModifier);
        return token ? token : try_consume(TokenType::Asterisk);
    }
    const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
        const Token* token = try_consume(TokenType::Regexp);
        // After a name the asterisk is left for the modifier: ":id*" repeats the name and does not
        // add a wildcard.
        if (!name_token && !token) token = try_consume(TokenType::Asterisk);
        return token;
    }
    void consume_required(TokenType type) {
        if (!try_consume(type)) {
            const std::size_t at = index_ < tokens_.size() ? tokens_[index_].index : 0;
            throw PatternError{"invalid pattern: unexpected token at position " +
                               std::to_string(at)};
        }
    }
    std::u32string consume_text() {
        std::u32string result;
        while (true) {
            const Token* token = try_consume(TokenType::Char);
            if (!token) token = try_consume(TokenType::EscapedChar);
            if (!token) break;
            result += token->value;
        }
        return result;
    }
    // The encoder works on UTF-8 while parts hold code points, hence the conversion both ways. An
    // error it throws ends the parse.
    std::u32string encode(std::u32string_view text) const {
        return to_code_points(encode_(to_utf8(text)));
    }

    // Encodes adjacent text in one call, so the encoder sees the whole run and not single
    // characters.
    void flush_pending() {
        if (pending_.empty()) return;
        Part part;
        part.value = encode(pending_);
        pending_.clear();
        parts_.push_back(std::move(part));
    }

    static Modifier modifier_of(const Token* token) {
        if (!token) return Modifier::None;
        if (token->value == U"?") return Modifier::Optional;
        if (token->value == U"*") return Modifier::ZeroOrMore;
        // What remains is "+", as modifier tokens are "?", "*" or "+".
        return Modifier::OneOrMore;
    }

    void add_part(const std::u32string& prefix, const Token* name_token, const Token* regexp_token,
                  const std::u32string& suffix, const Token* modifier_token) {
        const Modifier modifier = modifier_of(modifier_token);
        // Braces without a group or modifier only bracket text, so "a{b}c" becomes the single
        // fixed part "abc". The suffix is empty here, because the prefix has already taken all the
        // text.
        if (!name_token && !regexp_token && modifier == Modifier::None) {
            pending_ += prefix;
            return;
        }
        flush_pending();
        if (!name_token && !regexp_token) {
            // "{}?" repeats nothing and adds no part.
            if (prefix.empty()) return;
            Part part;
            part.value = encode(prefix);
            part.modifier = modifier;
            parts_.push_back(std::move(part));
            return;
        }
        Part part;
        part.modifier = modifier;
        if (!regexp_token) {
            part.value = segment_wildcard_;
        } else if (regexp_token->type == TokenType::Asterisk) {
            part.value = kFullWildcardRegexp;
        } else {
            part.value = regexp_token->value;
        }
        part.type = PartType::Regexp;
        // Compares by text, so a hand-written "(.*)" is the same part as "*", and an equivalent of
        // the segment wildcard becomes one as well.
        if (part.value == segment_wildcard_) {
            part.type = PartType::SegmentWildcard;
            part.value.clear();
        } else if (part.value == kFullWildcardRegexp) {
            part.type = PartType::FullWildcard;
            part.value.clear();
        }
        if (name_token) {
            part.name = name_token->value;
        } else {
            const std::string number = std::to_string(next_numeric_name_++);
            part.name.assign(number.begin(), number.end());
        }
        // Fixed-text parts have an empty name, but the new name is never empty, so they cannot
        // collide with it.
        const bool duplicate = std::any_of(parts_.begin(), parts_.end(),
                                           [&](const Part& p) { return p.name == part.name; });
        if (duplicate)
            throw PatternError{"invalid pattern: duplicate group name \"" + to_utf8(part.name) +
                               "\""};
        part.prefix = encode(prefix);
        part.suffix = encode(suffix);
        parts_.push_back(std::move(part));
    }

    std::vector<Token> tokens_;
    const EncodingCallback& encode_;
    const Options& options_;
    std::u32string segment_wildcard_;
    std::vector<Part> parts_;
    std::u32string pending_;
    std::size_t index_ = 0;
    std::size_t next_numeric_name_ = 0;
};

bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

// Tells whether a part needs braces so that its printed form parses back into the same part.
bool needs_grouping(const Part& part, const Part* previous, const Part* next,
                    const Options& options, bool custom_name) {
    // Outside braces a group can have no suffix, and no prefix but the one from the options.
    bool needs = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // Without braces the name would swallow or claim what follows: ":a" before the text "b" would
    // read as ":ab", and before an unnamed group it would take that group's regexp as its own.
    // Printed as "{:a}b" they stay apart.
    if (!needs && custom_name && part.type == PartType::SegmentWildcard &&
        part.modifier == Modifier::None && next && next->prefix.empty() && next->suffix.empty()) {
        if (next->type == PartType::FixedText) {
            needs = !next->value.empty() && is_valid_name_code_point(next->value.front(), false);
        } else {
            needs = !next->name.empty() && is_ascii_digit(next->name.front());
        }
    }
    // For a pathname, the fixed text "/" followed by a group without a prefix must print as
    // "/{:id}", since "/:id" would draw the slash into the group.
    if (!needs && part.prefix.empty() && previous && previous->type == PartType::FixedText &&
        !previous->value.empty() && !options.prefix.empty() &&
        previous->value.back() == options.prefix.front()) {
        needs = true;
    }
    return needs;
}

}  // namespace

// For the pathname this is "[^\/]+?". The parser compares user regexps with this exact text, so
// its spelling matters.
std::u32string segment_wildcard_regexp(const Options& options) {
    return U"[^" + escape_regexp_source(options.delimiter) + U"]+?";
}

std::vector<Part> parse_pattern_string(std::u32string_view input, const Options& options,
                                       const EncodingCallback& encode) {
    // Checked before tokenizing, so an oversized input costs nothing; exactly 8192 code points are
    // still accepted.
    if (input.size() > kMaxPatternLength)
        throw PatternError{"pattern too long (more than " + std::to_string(kMaxPatternLength) +
                           " characters)"};
    return PatternParser(input, options, encode).run();
}

// Normalizes on the way: "(.*)" may come out as "*", and needless braces disappear.
std::u32string generate_pattern_string(const std::vector<Part>& parts, const Options& options) {
    std::u32string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
        const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
        const std::string modifier = modifier_string(part.modifier);
        const std::u32string modifier32(modifier.begin(), modifier.end());
        if (part.type == PartType::FixedText) {
            if (part.modifier == Modifier::None) {
                result += escape_pattern_string(part.value);
            } else {
                // The braces make the modifier cover the whole text and not act on something else.
                result += U"{" + escape_pattern_string(part.value) + U"}" + modifier32;
            }
            continue;
        }
        // Generated names start with a digit, which a written name cannot, so they are recognized
        // by it and left out.
        const bool custom_name = !part.name.empty() && !is_ascii_digit(part.name.front());
        const bool grouping = needs_grouping(part, previous, next, options, custom_name);
        if (grouping) result += U"{";
        result += escape_pattern_string(part.prefix);
        if (custom_name) result += U":" + part.name;
        if (part.type == PartType::Regexp) {
            result += U"(" + part.value + U")";
        } else if (part.type == PartType::SegmentWildcard && !custom_name) {
            result += U"(" + segment_wildcard_regexp(options) + U")";
        } else if (part.type == PartType::FullWildcard) {
            // A bare "*" right after an unmodified group would be read as that group's modifier.
            // It is used where something separates the two, otherwise "(.*)" is written.
            if (!custom_name &&
                (!previous || previous->type == PartType::FixedText ||
                 previous->modifier != Modifier::None || grouping || !part.prefix.empty())) {
                result += U"*";
            } else {
                result += U"(" + std::u32string(kFullWildcardRegexp) + U")";
            }
        }
        // Ends the name before a suffix that could continue it: "{:a\b}" is the name "a" with
        // suffix "b", not the name "ab".
        if (part.type == PartType::SegmentWildcard && custom_name && !part.suffix.empty() &&
            is_valid_name_code_point(part.suffix.front(), false)) {
            result += U"\\";
        }
        result += escape_pattern_string(part.suffix);
        if (grouping) result += U"}";
        result += modifier32;
    }
    return result;
}

// Adds one name for each part that is not fixed text, in the order in which their capture groups
// open, so that names and captures can be paired by position.
RegexpSource generate_regexp(const std::vector<Part>& parts, const Options& options) {
    // ECMAScript's "." excludes the line terminators; "[^]" (an empty delimiter) is any code point.
    static constexpr std::string_view kAnyButLineTerminator = "[^\\n\\r\\x{2028}\\x{2029}]";
    // RE2 has no "[^]", so the class for an empty delimiter is spelled out as the full code point
    // range.
    std::string segment = options.delimiter.empty() ? "[\\x{0}-\\x{10FFFF}]" : "[^";
    if (!options.delimiter.empty()) {
        append_re2_literal(segment, options.delimiter);
        segment += "]";
    }
    segment += "+?";
    const std::string full = std::string(kAnyButLineTerminator) + "*";

    RegexpSource source;
    std::string& out = source.re2;
    // Together with the final "$" this forces a match of the entire component.
    out = "^";
    for (const Part& part : parts) {
        const std::string modifier = modifier_string(part.modifier);
        if (part.type == PartType::FixedText) {
            if (part.modifier == Modifier::None) {
                append_re2_literal(out, part.value);
            } else {
                out += "(?:";
                append_re2_literal(out, part.value);
                out += ")" + modifier;
            }
            continue;
        }
        source.names.push_back(to_utf8(part.name));
        std::string value;
        switch (part.type) {
            case PartType::SegmentWildcard:
                value = segment;
                break;
            case PartType::FullWildcard:
                value = full;
                break;
            default:
                value = translate_regexp(part.value, options.ignore_case);
                break;
        }
        // A group that occurs at most once can capture its value directly; a repeated one needs a
        // capture around all repetitions.
        const bool single = part.modifier == Modifier::None || part.modifier == Modifier::Optional;
        if (part.prefix.empty() && part.suffix.empty()) {
            // In "(v)*" the capture would hold just the last repetition, so the repeated form is
            // "((?:v)*)".
            out += single ? "(" + value + ")" + modifier : "((?:" + value + ")" + modifier + ")";
            continue;
        }
        std::string prefix, suffix;
        append_re2_literal(prefix, part.prefix);
        append_re2_literal(suffix, part.suffix);
        if (single) {
            // The prefix and suffix stay outside the capture but under the modifier. "/:id?" gives
            // "(?:\/([^\/]+?))?", which captures "5" from "/5".
            out += "(?:" + prefix + "(" + value + ")" + suffix + ")" + modifier;
            continue;
        }
        // Further repetitions are separated by suffix and prefix, and the capture spans from the
        // first value to the last. "/:p+" on "/a/b" captures "a/b", without the leading slash.
        out += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" +
               suffix + ")";
        // The expression above demands one occurrence, so "*" is obtained by making all of it
        // optional.
        if (part.modifier == Modifier::ZeroOrMore) out += "?";
    }
    out += "$";
    return source;
}

}  // namespace weburl::pattern
