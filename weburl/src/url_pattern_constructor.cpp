// URL Pattern Standard: the constructor string parser, which splits a pattern string such as
// "https://*.example.com/:id" into the components of a URLPatternInit.

#include "url_pattern_internal.h"

namespace weburl::pattern {
namespace {

// Splits a constructor string into component strings by walking its tokens with a state machine.
// The run loop handles the end of input and brace groups, and step looks for the delimiter that
// ends the current component. change_state then cuts the text between component_start_ and index_
// out of the input and stores it in the result. Where the meaning of the text becomes clear only
// later, as with a protocol or credentials, the parser rewinds to the component's start and reads
// it again in the right state. Both positions are token indexes, and increment_ tells the loop
// whether to advance.
enum class State {
    Init,
    Protocol,
    Authority,
    Username,
    Password,
    Hostname,
    Port,
    Pathname,
    Search,
    Hash,
    Done
};

class ConstructorStringParser {
  public:
    explicit ConstructorStringParser(std::u32string_view input)
        : input_(input), tokens_(tokenize(input, TokenizePolicy::Lenient)) {}

    UrlPatternInit run() {
        while (index_ < tokens_.size()) {
            // Reset on every pass; a state change or rewind sets it to 0 so that the token now at
            // index_ is not skipped.
            increment_ = 1;
            // Tested before the group depth, so an unclosed "{" cannot keep the last component
            // from being stored.
            if (tokens_[index_].type == TokenType::End) {
                // No protocol was found, so the string is relative. It is read again from the
                // start as a hash, a search or, failing both, a pathname.
                if (state_ == State::Init) {
                    rewind();
                    if (is_hash_prefix()) {
                        change_state(State::Hash, 1);
                    } else if (is_search_prefix()) {
                        change_state(State::Search, 1);
                    } else {
                        // Nothing is skipped, because the first token is part of the pathname.
                        change_state(State::Pathname, 0);
                    }
                    index_ += increment_;
                    continue;
                }
                // Neither "@" nor the start of a path came up, so all text since the slashes is
                // the hostname. It is read again to find a port.
                if (state_ == State::Authority) {
                    rewind_and_set(State::Hostname);
                    index_ += increment_;
                    continue;
                }
                change_state(State::Done, 0);
                break;
            }
            if (tokens_[index_].type == TokenType::Open) {
                ++group_depth_;
                index_ += increment_;
                continue;
            }
            // Delimiters inside braces do not split the string: the "/" in "{/a}" is plain
            // content. A closing brace goes on to step, where it matches no delimiter.
            if (group_depth_ > 0) {
                if (tokens_[index_].type == TokenType::Close) {
                    --group_depth_;
                } else {
                    index_ += increment_;
                    continue;
                }
            }
            step();
            index_ += increment_;
        }
        // A hostname without a port means the default port, not any port. Without a hostname the
        // port stays unset, so that a base URL can still supply it.
        if (result_.hostname && !result_.port) result_.port = "";
        return std::move(result_);
    }

  private:
    void step() {
        switch (state_) {
            case State::Init:
                // The ":" shows that the text so far was a protocol. It is read again in that
                // state, which stops at the same ":" and stores it.
                if (is_protocol_suffix()) rewind_and_set(State::Protocol);
                break;
            case State::Protocol:
                if (is_protocol_suffix()) {
                    // Must run before change_state, which moves the two positions that mark the
                    // protocol text.
                    compute_protocol_matches_special_scheme();
                    State next = State::Pathname;
                    std::size_t skip = 1;
                    if (next_is_authority_slashes()) {
                        next = State::Authority;
                        // Skips ":" and both slashes.
                        skip = 3;
                    } else if (protocol_is_special_) {
                        // A special scheme has an authority even without slashes, so
                        // "https:example.com" gets a hostname, while "data:foo" goes straight to
                        // the pathname.
                        next = State::Authority;
                    }
                    change_state(next, skip);
                }
                break;
            case State::Authority:
                // Only an "@" proves that the text began with credentials; until then it could
                // just as well be the hostname.
                if (is_identity_terminator()) {
                    rewind_and_set(State::Username);
                } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
                    rewind_and_set(State::Hostname);
                }
                break;
            case State::Username:
                if (is_password_prefix()) {
                    change_state(State::Password, 1);
                } else if (is_identity_terminator()) {
                    change_state(State::Hostname, 1);
                }
                break;
            case State::Password:
                if (is_identity_terminator()) change_state(State::Hostname, 1);
                break;
            case State::Hostname:
                // Colons inside brackets belong to an IPv6 address. In "[::1]:80" only the last
                // one starts the port.
                if (is_char(index_, U"[")) {
                    ++ipv6_depth_;
                } else if (is_char(index_, U"]")) {
                    if (ipv6_depth_ > 0) --ipv6_depth_;
                } else if (is_char(index_, U":") && ipv6_depth_ == 0) {
                    change_state(State::Port, 1);
                } else if (is_pathname_start()) {
                    // The slash is kept as part of the pathname, whereas "?", "#" and ":" are
                    // skipped as mere separators.
                    change_state(State::Pathname, 0);
                } else if (is_search_prefix()) {
                    change_state(State::Search, 1);
                } else if (is_hash_prefix()) {
                    change_state(State::Hash, 1);
                }
                break;
            case State::Port:
                if (is_pathname_start()) {
                    change_state(State::Pathname, 0);
                } else if (is_search_prefix()) {
                    change_state(State::Search, 1);
                } else if (is_hash_prefix()) {
                    change_state(State::Hash, 1);
                }
                break;
            case State::Pathname:
                if (is_search_prefix()) {
                    change_state(State::Search, 1);
                } else if (is_hash_prefix()) {
                    change_state(State::Hash, 1);
                }
                break;
            case State::Search:
                if (is_hash_prefix()) change_state(State::Hash, 1);
                break;
            case State::Hash:
            case State::Done:
                break;
        }
    }

    // Init, Authority and Done have no component of their own and give null, so leaving them
    // stores nothing.
    std::optional<std::string>* field(State state) {
        switch (state) {
            case State::Protocol:
                return &result_.protocol;
            case State::Username:
                return &result_.username;
            case State::Password:
                return &result_.password;
            case State::Hostname:
                return &result_.hostname;
            case State::Port:
                return &result_.port;
            case State::Pathname:
                return &result_.pathname;
            case State::Search:
                return &result_.search;
            case State::Hash:
                return &result_.hash;
            default:
                return nullptr;
        }
    }

    // Compares enumerator values, so the order of State must follow the order of components in a
    // URL. The limit itself counts as before.
    static bool before(State state, State limit) {
        return static_cast<int>(state) <= static_cast<int>(limit);
    }

    void change_state(State next, std::size_t skip) {
        // Stores the old component first, since the checks below ask which ones are still unset.
        if (auto* f = field(state_)) *f = make_component_string();
        if (state_ != State::Init && next != State::Done) {
            // Components between the old state and the new one become empty.
            const bool from_authority = before(state_, State::Password);
            if (from_authority &&
                (next == State::Port || next == State::Pathname || next == State::Search ||
                 next == State::Hash) &&
                !result_.hostname) {
                result_.hostname = "";
            }
            if (before(state_, State::Port) && (next == State::Search || next == State::Hash) &&
                !result_.pathname) {
                // A URL with a special scheme has at least "/" as its path, so an empty pattern
                // could not match it.
                result_.pathname = protocol_is_special_ ? "/" : "";
            }
            if (before(state_, State::Pathname) && next == State::Hash && !result_.search)
                result_.search = "";
        }
        state_ = next;
        index_ += skip;
        component_start_ = index_;
        increment_ = 0;
    }

    void rewind() {
        index_ = component_start_;
        increment_ = 0;
    }
    void rewind_and_set(State state) {
        rewind();
        state_ = state;
    }

    // Lookahead beyond the end yields the last token instead of reading out of bounds. The token
    // list must not be empty.
    const Token& safe_token(std::size_t index) const {
        return index < tokens_.size() ? tokens_[index] : tokens_.back();
    }

    // "is a non-special pattern char"
    bool is_char(std::size_t index, std::u32string_view value) const {
        const Token& token = safe_token(index);
        if (token.value != value) return false;
        // The type matters as well as the text: a ":" or "?" inside a name or regexp token is no
        // delimiter.
        return token.type == TokenType::Char || token.type == TokenType::EscapedChar ||
               token.type == TokenType::InvalidChar;
    }
    bool is_protocol_suffix() const { return is_char(index_, U":"); }
    bool next_is_authority_slashes() const {
        return is_char(index_ + 1, U"/") && is_char(index_ + 2, U"/");
    }
    bool is_identity_terminator() const { return is_char(index_, U"@"); }
    bool is_password_prefix() const { return is_char(index_, U":"); }
    bool is_pathname_start() const { return is_char(index_, U"/"); }
    bool is_hash_prefix() const { return is_char(index_, U"#"); }
    // A "?" can also be a modifier. After a name, regexp, closing brace or asterisk, as in
    // "/:id?", it makes that optional; after plain text, as in "/foo?", it starts the search.
    bool is_search_prefix() const {
        if (is_char(index_, U"?")) return true;
        if (tokens_[index_].value != U"?") return false;
        if (index_ == 0) return true;
        const TokenType previous = safe_token(index_ - 1).type;
        return !(previous == TokenType::Name || previous == TokenType::Regexp ||
                 previous == TokenType::Close || previous == TokenType::Asterisk);
    }

    // Cuts from the original input by code point index, so braces and escapes stay in the
    // component for its own parsing later. The current token is excluded.
    std::string make_component_string() const {
        const std::size_t start = safe_token(component_start_).index;
        const std::size_t end = tokens_[index_].index;
        return to_utf8(input_.substr(start, end > start ? end - start : 0));
    }

    // The protocol may itself be a pattern, such as "http{s}?", so it is compiled and matched, not
    // compared as text.
    void compute_protocol_matches_special_scheme() {
        const Component protocol =
            compile_component(make_component_string(), canonicalize_protocol, default_options());
        protocol_is_special_ = matches_special_scheme(protocol);
    }

    // A view only: the caller's string has to outlive the parser.
    std::u32string_view input_;
    std::vector<Token> tokens_;
    UrlPatternInit result_;
    std::size_t component_start_ = 0;
    std::size_t index_ = 0;
    std::size_t increment_ = 1;
    std::size_t group_depth_ = 0;
    std::size_t ipv6_depth_ = 0;
    bool protocol_is_special_ = false;
    State state_ = State::Init;
};

}  // namespace

UrlPatternInit parse_constructor_string(std::u32string_view input) {
    return ConstructorStringParser(input).run();
}

}  // namespace weburl::pattern
