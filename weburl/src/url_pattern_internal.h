#pragma once
// Internals of the URL Pattern implementation, shared by its translation units.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "utf8.h"
#include "weburl/url_pattern.h"

namespace re2 {
class RE2;
}

namespace weburl::pattern {

// What the URL Pattern Standard calls "throw a TypeError". It never leaves weburl: the public
// entry points turn it into a Failure.
struct PatternError {
    std::string message;
};

// Bounds that keep construction cheap on any input.
inline constexpr std::size_t kMaxPatternLength = 8192;     // code points of one pattern string
inline constexpr std::size_t kMaxRegexpNesting = 64;       // groups inside one regexp group
inline constexpr std::int64_t kRegexpMaxMemory = 4 << 20;  // RE2 program memory per component

// UTF-8 <-> code points; invalid UTF-8 reads as U+FFFD.
std::u32string to_code_points(std::string_view utf8);
std::string to_utf8(std::u32string_view code_points);
using detail::append_utf8;  // one UTF-8 encoder for the whole component

// Tokenizer.
enum class TokenType {
    Open,
    Close,
    Regexp,
    Name,
    Char,
    EscapedChar,
    OtherModifier,
    Asterisk,
    End,
    InvalidChar
};
enum class TokenizePolicy { Strict, Lenient };
struct Token {
    TokenType type;
    std::size_t index;  // code point index of the token in the input
    std::u32string value;
};
std::vector<Token> tokenize(std::u32string_view input, TokenizePolicy policy);
bool is_valid_name_code_point(char32_t c, bool first);

// Parts of a pattern string.
enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class Modifier { None, Optional, ZeroOrMore, OneOrMore };
struct Part {
    PartType type = PartType::FixedText;
    std::u32string value;
    Modifier modifier = Modifier::None;
    std::u32string name, prefix, suffix;
};

struct Options {
    std::u32string delimiter;  // the delimiter code point, or empty
    std::u32string prefix;     // the prefix code point, or empty
    bool ignore_case = false;
};
Options default_options();
Options hostname_options();
Options pathname_options();

// Encodes a run of fixed text of one component (UTF-8 in and out); throws PatternError.
using EncodingCallback = std::function<std::string(std::string_view)>;

std::vector<Part> parse_pattern_string(std::u32string_view input, const Options& options,
                                       const EncodingCallback& encode);
std::u32string generate_pattern_string(const std::vector<Part>& parts, const Options& options);
std::u32string escape_pattern_string(std::u32string_view input);
std::u32string segment_wildcard_regexp(const Options& options);
inline constexpr std::u32string_view kFullWildcardRegexp = U".*";

struct RegexpSource {
    std::string re2;  // RE2 syntax, anchored at both ends
    std::vector<std::string> names;
};
// Builds the component's regular expression; user regexp groups are translated from ECMAScript.
RegexpSource generate_regexp(const std::vector<Part>& parts, const Options& options);
// Translates one ECMAScript (u flag) regular expression body into RE2 syntax; throws PatternError
// with "regular expression not supported: ..." for what RE2 cannot express with the same meaning.
std::string translate_regexp(std::u32string_view source, bool ignore_case);

// A compiled component.
struct Component {
    std::string pattern_string;
    std::shared_ptr<const re2::RE2> regexp;
    std::vector<std::string> group_names;
    bool has_regexp_groups = false;
};
Component compile_component(std::string_view input, const EncodingCallback& encode,
                            const Options& options);
bool matches_special_scheme(const Component& protocol);
// RegExpBuiltinExec: the groups of a full match, or false.
bool exec_component(const Component& component, std::string_view input,
                    std::vector<std::optional<std::string>>& groups);

// The constructor string parser.
UrlPatternInit parse_constructor_string(std::u32string_view input);

// Canonicalization of components (throw PatternError on failure).
std::string canonicalize_protocol(std::string_view value);
std::string canonicalize_username(std::string_view value);
std::string canonicalize_password(std::string_view value);
std::string canonicalize_hostname(std::string_view value);
std::string canonicalize_ipv6_hostname(std::string_view value);
std::string canonicalize_port(std::string_view value,
                              std::optional<std::string_view> protocol = std::nullopt);
std::string canonicalize_pathname(std::string_view value);
std::string canonicalize_opaque_pathname(std::string_view value);
std::string canonicalize_search(std::string_view value);
std::string canonicalize_hash(std::string_view value);

enum class InitType { Pattern, Url };
// "process a URLPatternInit"; `result` holds the starting values.
UrlPatternInit process_init(const UrlPatternInit& init, InitType type, UrlPatternInit result);
bool hostname_pattern_is_ipv6(std::string_view value);

}  // namespace weburl::pattern
