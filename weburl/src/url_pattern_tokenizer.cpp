// URL Pattern Standard: the tokenizer, and the code point helpers the pattern code shares.

#include <re2/re2.h>

#include "url_pattern_internal.h"

namespace weburl::pattern {

// Decodes UTF-8 to code points, encodes them back, and cuts a pattern string into tokens.
// Tokenizing makes one left-to-right pass: each step looks at the code point at the current index,
// picks a scanning routine, and that routine ends by adding a token, which also moves the index
// past the consumed text. Names and regexp groups look ahead with their own position and commit
// only at the end. Malformed input throws under the strict policy and otherwise becomes an
// invalid-char token, after which scanning resumes. Indexes count code points, not bytes.
std::u32string to_code_points(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // Length 0 marks a byte that cannot start a sequence: a continuation byte, or 0xF8 and
        // above.
        int length = b < 0x80           ? 1
                     : (b >> 5) == 0x6  ? 2
                     : (b >> 4) == 0xE  ? 3
                     : (b >> 3) == 0x1E ? 4
                                        : 0;
        char32_t c = length == 1   ? b
                     : length == 2 ? (b & 0x1F)
                     : length == 3 ? (b & 0x0F)
                                   : (b & 0x07);
        // Once `ok` is false the loop below stops, so a sequence cut off by the end of input is
        // never read past it.
        bool ok = length > 0 && i + length <= s.size();
        for (int k = 1; ok && k < length; ++k) {
            const auto cont = static_cast<unsigned char>(s[i + k]);
            ok = (cont >> 6) == 0x2;
            c = (c << 6) | (cont & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid too.
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // Testing `ok` first keeps length 0 from being judged by the table. Bytes C0 AF decode to
        // 0x2F, below the two-byte minimum 0x80, and are rejected.
        ok = ok && c >= kMinimum[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        out.push_back(ok ? c : U'\uFFFD');
        // A bad sequence consumes one byte only, so E2 82 41 gives U+FFFD, U+FFFD, 'A' and the
        // valid 'A' survives.
        i += ok ? length : 1;
    }
    return out;
}

std::string to_utf8(std::u32string_view code_points) {
    std::string out;
    out.reserve(code_points.size());
    for (char32_t c : code_points) append_utf8(out, c);
    return out;
}

namespace {

bool is_ascii_alpha(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

// ID_Start and ID_Continue from the general categories RE2 knows, plus the Other_ID_Start and
// Other_ID_Continue code points.
bool matches_identifier_class(char32_t c, bool first) {
    static const RE2 start(R"([\p{L}\p{Nl}\x{1885}\x{1886}\x{2118}\x{212E}\x{309B}\x{309C}])");
    static const RE2 rest(
        R"([\p{L}\p{Nl}\p{Mn}\p{Mc}\p{Nd}\p{Pc}\x{1885}\x{1886}\x{2118}\x{212E}\x{309B}\x{309C})"
        R"(\x{00B7}\x{0387}\x{1369}-\x{1371}\x{19DA}])");
    std::string text;
    append_utf8(text, c);
    return RE2::FullMatch(text, first ? start : rest);
}

class Tokenizer {
  public:
    Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

    // Terminates because every step, errors included, moves index_ forward by at least one.
    std::vector<Token> run() {
        while (index_ < input_.size()) {
            seek_and_get_next(index_);
            step();
        }
        add_token(TokenType::End, index_, index_, 0);
        return std::move(tokens_);
    }

  private:
    void step() {
        switch (code_point_) {
            case U'*':
                return add_default(TokenType::Asterisk);
            case U'+':
            case U'?':
                return add_default(TokenType::OtherModifier);
            case U'\\':
                return escaped_char();
            case U'{':
                return add_default(TokenType::Open);
            case U'}':
                return add_default(TokenType::Close);
            case U':':
                return name();
            case U'(':
                return regexp();
            default:
                return add_default(TokenType::Char);
        }
    }

    void escaped_char() {
        if (index_ == input_.size() - 1) return error(next_index_, index_);
        const std::size_t escaped_index = next_index_;
        get_next();
        // The value leaves out the backslash: `\:` at index 4 gives the value ":" with token index
        // 4, and scanning resumes at 6.
        add_token(TokenType::EscapedChar, next_index_, escaped_index, next_index_ - escaped_index);
    }

    // The loop reads one code point beyond the name, so the end comes from `position`, not
    // next_index_. For ":id/" at 0, start is 1, position stops at 3 and the value is "id".
    void name() {
        std::size_t position = next_index_;
        const std::size_t start = position;
        while (position < input_.size()) {
            seek_and_get_next(position);
            if (!is_valid_name_code_point(code_point_, position == start)) break;
            position = next_index_;
        }
        if (position <= start) return error(start, index_);
        add_token(TokenType::Name, position, start, position - start);
    }

    // Finds the matching ')' by counting depth. "(a(?:b))" at 0 ends with position 8 and the value
    // "a(?:b)", 6 long. Each error resumes just after the opening '(', so the group's contents are
    // then tokenized as ordinary pattern text.
    void regexp() {
        std::size_t depth = 1;
        std::size_t position = next_index_;
        const std::size_t start = position;
        while (position < input_.size()) {
            seek_and_get_next(position);
            if (code_point_ >= 0x80) return error(start, index_);
            if (position == start && code_point_ == U'?') return error(start, index_);
            if (code_point_ == U'\\') {
                if (position == input_.size() - 1) return error(start, index_);
                get_next();
                if (code_point_ >= 0x80) return error(start, index_);
                // Skipping the escaped code point keeps `\(` and `\)` from changing the depth.
                position = next_index_;
                continue;
            }
            if (code_point_ == U')') {
                if (--depth == 0) {
                    position = next_index_;
                    break;
                }
            } else if (code_point_ == U'(') {
                ++depth;
                if (position == input_.size() - 1) return error(start, index_);
                const std::size_t temporary = next_index_;
                get_next();
                if (code_point_ != U'?') return error(start, index_);
                // The '?' was only peeked at; stepping back lets the loop read it as the next code
                // point.
                next_index_ = temporary;
            }
            position = next_index_;
        }
        if (depth != 0) return error(start, index_);
        const std::size_t length = position - start - 1;
        if (length == 0) return error(start, index_);
        add_token(TokenType::Regexp, position, start, length);
    }

    // Has no bounds check: callers must make sure next_index_ is below the input size.
    void get_next() {
        code_point_ = input_[next_index_];
        ++next_index_;
    }
    void seek_and_get_next(std::size_t index) {
        next_index_ = index;
        get_next();
    }
    void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                   std::size_t length) {
        // The token records index_ as its start, so this must come before index_ moves on.
        tokens_.push_back(
            Token{type, index_, std::u32string(input_.substr(value_position, length))});
        index_ = next_position;
    }
    void add_default(TokenType type) { add_token(type, next_index_, index_, next_index_ - index_); }
    void error(std::size_t next_position, std::size_t value_position) {
        if (policy_ == TokenizePolicy::Strict)
            throw PatternError{"invalid pattern at position " + std::to_string(value_position)};
        add_token(TokenType::InvalidChar, next_position, value_position,
                  next_position - value_position);
    }

    std::u32string_view input_;
    TokenizePolicy policy_;
    std::vector<Token> tokens_;
    std::size_t index_ = 0;
    // One past the code point last read; during lookahead it runs ahead of index_, which stays at
    // the token's start.
    std::size_t next_index_ = 0;
    char32_t code_point_ = 0;
};

}  // namespace

// ASCII is settled here without running a regular expression; digits are accepted except in first
// place.
bool is_valid_name_code_point(char32_t c, bool first) {
    if (c < 0x80) {
        if (c == U'$' || c == U'_' || is_ascii_alpha(c)) return true;
        return !first && is_ascii_digit(c);
    }
    if (!first && (c == 0x200C || c == 0x200D)) return true;
    return matches_identifier_class(c, first);
}

std::vector<Token> tokenize(std::u32string_view input, TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

}  // namespace weburl::pattern
