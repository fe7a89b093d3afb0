// The basic URL parser of the WHATWG URL Standard, state by state.
//
// It runs on the bytes of valid UTF-8 (invalid input has been replaced with U+FFFD first): every
// code point that a state compares against is ASCII, so a byte-wise run takes the same steps as a
// run on code points, and percent-encoding a code point is percent-encoding each of its bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "percent_encode_set.h"
#include "utf8.h"
#include "weburl/url.h"

namespace weburl {
namespace {

// Turns a string and an optional base into a Url, or parses one part of an existing Url from a
// chosen state. The text is cleaned first; then the Parser loads one byte into c_, runs the
// handler of the current state and moves on by one, until a handler ends the run or the end of
// input has been handled. Handlers write straight into the Url, keep unfinished text in buffer_
// and choose the next state. One that wants the next state to see the same byte steps the pointer
// back, which cancels the loop's increment.
constexpr int kEof = -1;

bool is_alpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
// Changes only A to Z, whatever the locale, so digits and '+', '-' or '.' in a scheme pass through
// as they are.
char lower(int c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// Only `a` is lowered, so `b` must be given in lower case: a capital letter in `b` would never
// match.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// The form kept in a parsed path, since path() rewrites "C|" to "C:". Only this form protects a
// segment in shorten_path().
bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// The letter must be a whole segment: "C:/x" and "C|" qualify, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// A percent-encoded dot counts as a dot, in either case of the hex digit, so "%2E" is a single-dot
// segment too.
bool is_single_dot(std::string_view s) {
    return s == "." || iequals(s, "%2e");
}

bool is_double_dot(std::string_view s) {
    return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// Removes the last segment, but a file path that consists of just a drive letter stays, so ".."
// cannot climb above it: ["C:", "a"] becomes ["C:"] and then no longer changes. An empty path is
// left alone.
void shorten_path(Url& url) {
    if (url.scheme == "file" && url.path.size() == 1 &&
        is_normalized_windows_drive_letter(url.path[0])) {
        return;
    }
    if (!url.path.empty()) url.path.pop_back();
}

bool is_c0_or_space(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and non-ASCII
    // text at either end would be stripped as well.
    return static_cast<unsigned char>(c) <= 0x20;
}

// Strips leading and trailing C0 control or space (for a new URL only) and removes every ASCII
// tab or newline, on input already made valid UTF-8.
std::string preprocess(std::string_view raw, bool strip) {
    // Declared at this level because `raw` may be pointed at it below and is read until the end of
    // the function.
    std::string valid;
    if (!detail::is_valid_utf8(raw)) {
        valid = detail::to_valid_utf8(raw);
        raw = valid;
    }
    if (strip) {
        while (!raw.empty() && is_c0_or_space(raw.front())) raw.remove_prefix(1);
        while (!raw.empty() && is_c0_or_space(raw.back())) raw.remove_suffix(1);
    }
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    }
    return out;
}

// What a handler tells run(): go on with the next byte, stop early with success, or stop with the
// message in error_.
enum class Step { Next, Return, Fail };

// Serves a single run, since the buffer and the flags are not reset between runs. It keeps a
// reference to the Url and a plain pointer to the base, so both must outlive it.
class Parser {
  public:
    // With an override the run starts in that state and on a Url that already has a scheme, so
    // special_ is taken from the Url instead of being assumed false.
    Parser(std::string input, Url& url, const Url* base, std::optional<ParserState> override)
        : input_(std::move(input)),
          url_(url),
          base_(base),
          override_(override),
          state_(override.value_or(ParserState::SchemeStart)),
          special_(url.is_special()) {}

    Result<> run() {
        const auto size = static_cast<std::ptrdiff_t>(input_.size());
        while (true) {
            // The cast keeps bytes from 0x80 up positive, so that none can be mistaken for the
            // negative kEof.
            c_ = pointer_ >= 0 && pointer_ < size
                     ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)])
                     : kEof;
            const Step step = dispatch();
            if (step == Step::Fail) return Failure{error_};
            if (step == Step::Return) return {};
            // Tested after the handler, so the end of input gets a visit of its own with c_ at
            // kEof. A handler that steps back during that visit brings the pointer below `size`,
            // and the loop goes on: this is how the next state gets to see kEof too.
            if (pointer_ >= size) return {};
            ++pointer_;
        }
    }

  private:
    Step dispatch() {
        switch (state_) {
            case ParserState::SchemeStart:
                return scheme_start();
            case ParserState::Scheme:
                return scheme();
            case ParserState::NoScheme:
                return no_scheme();
            case ParserState::SpecialRelativeOrAuthority:
                return special_relative_or_authority();
            case ParserState::PathOrAuthority:
                return path_or_authority();
            case ParserState::Relative:
                return relative();
            case ParserState::RelativeSlash:
                return relative_slash();
            case ParserState::SpecialAuthoritySlashes:
                return special_authority_slashes();
            case ParserState::SpecialAuthorityIgnoreSlashes:
                return special_authority_ignore_slashes();
            case ParserState::Authority:
                return authority();
            // Both states share one handler, which tells them apart by override_ where a port is
            // concerned.
            case ParserState::Host:
            case ParserState::Hostname:
                return host();
            case ParserState::Port:
                return port();
            case ParserState::File:
                return file();
            case ParserState::FileSlash:
                return file_slash();
            case ParserState::FileHost:
                return file_host();
            case ParserState::PathStart:
                return path_start();
            case ParserState::Path:
                return path();
            case ParserState::OpaquePath:
                return opaque_path();
            case ParserState::Query:
                return query();
            case ParserState::Fragment:
                return fragment();
        }
        return fail("unknown parser state");
    }

    Step fail(std::string description) {
        error_ = std::move(description);
        return Step::Fail;
    }

    // The code points after the current one.
    std::string_view remaining() const {
        // Works at pointer -1 as well, where the rest is the whole input. Past the end it gives an
        // empty view, so a starts_with() test on it is simply false.
        const auto next = static_cast<std::size_t>(pointer_ + 1);
        return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
    }
    std::string_view from_pointer() const {
        return pointer_ >= 0 && static_cast<std::size_t>(pointer_) < input_.size()
                   ? std::string_view(input_).substr(static_cast<std::size_t>(pointer_))
                   : std::string_view();
    }
    bool special() const { return special_; }
    // The scheme must be changed through here during a run, or special_ would go stale and
    // backslashes, hosts and queries would be handled by the wrong rules.
    void set_scheme(std::string scheme) {
        url_.scheme = std::move(scheme);
        special_ = url_.is_special();
    }
    bool is_slash() const { return c_ == '/' || (special() && c_ == '\\'); }
    bool ends_authority() const {
        return c_ == kEof || c_ == '/' || c_ == '?' || c_ == '#' || (special() && c_ == '\\');
    }
    void append_c() { buffer_ += static_cast<char>(c_); }

    // The code point at the pointer for a message: 'x' when printable ASCII, else U+XXXX.
    std::string describe_code_point() const {
        // Must not be called at kEof, where `rest` is empty and has no first byte. port() meets
        // this because it tests ends_authority() first.
        if (c_ > 0x20 && c_ < 0x7F) return std::string("'") + static_cast<char>(c_) + "'";
        const std::string_view rest = from_pointer();
        char32_t cp = static_cast<unsigned char>(rest[0]);
        // The lead byte gives the sequence length, and the mask keeps its payload bits: 0x1F, 0x0F
        // or 0x07 for two, three or four bytes. For C3 A9, C3 leaves 3, and 3 << 6 | 0x29 is 0xE9,
        // shown as U+00E9.
        const std::size_t length = cp < 0x80 ? 1 : cp < 0xE0 ? 2 : cp < 0xF0 ? 3 : 4;
        if (length > 1) cp &= 0x3F >> (length - 1);
        for (std::size_t i = 1; i < length && i < rest.size(); ++i) {
            cp = (cp << 6) | (static_cast<unsigned char>(rest[i]) & 0x3F);
        }
        std::array<char, 16> text{};
        std::snprintf(text.data(), text.size(), "U+%04X", static_cast<unsigned>(cp));
        return text.data();
    }
    // A URL has either an opaque path or a list of segments, so both are emptied when the kind
    // changes.
    void set_opaque_path() {
        url_.has_opaque_path = true;
        url_.opaque_path.clear();
        url_.path.clear();
    }
    void copy_path_from_base() {
        url_.has_opaque_path = base_->has_opaque_path;
        url_.opaque_path = base_->opaque_path;
        url_.path = base_->path;
    }
    void copy_authority_from_base() {
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
    }

    // Without an override, input that starts with no letter may still be a relative URL, so the
    // same byte goes to no_scheme(). With one there is nothing to fall back on, and the run fails.
    Step scheme_start() {
        if (is_alpha(c_)) {
            buffer_ += lower(c_);
            state_ = ParserState::Scheme;
        } else if (!override_) {
            state_ = ParserState::NoScheme;
            --pointer_;
        } else {
            return fail("invalid scheme: it must start with an ASCII letter");
        }
        return Step::Next;
    }

    Step scheme() {
        if (is_alpha(c_) || is_digit(c_) || c_ == '+' || c_ == '-' || c_ == '.') {
            buffer_ += lower(c_);
            return Step::Next;
        }
        if (c_ == ':') return scheme_end();
        if (!override_) {
            buffer_.clear();
            state_ = ParserState::NoScheme;
            // The loop's increment makes this 0, so the input is read again from its start as a
            // relative URL. For "a/b" the '/' ends the attempt, the buffered "a" is dropped and
            // no_scheme() begins at 'a'.
            pointer_ = -1;
            return Step::Next;
        }
        return fail("invalid scheme: unexpected code point");
    }

    Step scheme_end() {
        if (override_) {
            // The three early returns ignore the new scheme without an error and leave the Url as
            // it was. This one stops a switch between special and non-special schemes, whose hosts
            // and paths are parsed by different rules.
            if (special() != is_special_scheme(buffer_)) return Step::Return;
            // A file URL has no place for credentials or a port, so a URL that has them cannot
            // become one.
            if ((url_.includes_credentials() || url_.port) && buffer_ == "file")
                return Step::Return;
            // Other special schemes need a host, so a file URL with an empty one keeps its scheme.
            if (url_.scheme == "file" && url_.host && url_.host->empty()) return Step::Return;
        }
        set_scheme(std::move(buffer_));
        // A moved-from string has unspecified contents; the next state needs the buffer empty.
        buffer_.clear();
        if (override_) {
            // The kept port may be the default of the new scheme: http with port 443 changed to
            // https ends with no port.
            if (url_.port && url_.port == default_port(url_.scheme)) url_.port.reset();
            return Step::Return;
        }
        if (url_.scheme == "file") {
            state_ = ParserState::File;
        } else if (special() && base_ && base_->scheme == url_.scheme) {
            // The base has the same scheme, so the input may still be relative to it: "http:x"
            // against an http base resolves like "x".
            state_ = ParserState::SpecialRelativeOrAuthority;
        } else if (special()) {
            state_ = ParserState::SpecialAuthoritySlashes;
        } else if (remaining().starts_with('/')) {
            state_ = ParserState::PathOrAuthority;
            ++pointer_;
        } else {
            set_opaque_path();
            state_ = ParserState::OpaquePath;
        }
        return Step::Next;
    }

    Step no_scheme() {
        if (!base_) return fail("relative URL without a base URL");
        // An opaque path has no segments to resolve against, so only a fragment can be put on such
        // a base.
        if (base_->has_opaque_path && c_ != '#') {
            return fail("relative URL against a base URL with an opaque path");
        }
        if (base_->has_opaque_path) {
            set_scheme(base_->scheme);
            copy_path_from_base();
            url_.query = base_->query;
            url_.fragment = "";
            // The '#' is used up here, so unlike the other branch this one does not step the
            // pointer back.
            state_ = ParserState::Fragment;
        } else {
            state_ = base_->scheme == "file" ? ParserState::File : ParserState::Relative;
            --pointer_;
        }
        return Step::Next;
    }

    Step special_relative_or_authority() {
        if (c_ == '/' && remaining().starts_with('/')) {
            state_ = ParserState::SpecialAuthorityIgnoreSlashes;
            ++pointer_;
        } else {
            state_ = ParserState::Relative;
            --pointer_;
        }
        return Step::Next;
    }

    Step path_or_authority() {
        if (c_ == '/') {
            state_ = ParserState::Authority;
        } else {
            state_ = ParserState::Path;
            --pointer_;
        }
        return Step::Next;
    }

    // Resolves against the base, which must not be null. A slash is handled before anything but
    // the scheme is copied, because what follows it replaces the path and maybe the authority.
    // Empty input keeps the base's path and query but not its fragment.
    Step relative() {
        set_scheme(base_->scheme);
        if (is_slash()) {
            state_ = ParserState::RelativeSlash;
            return Step::Next;
        }
        copy_authority_from_base();
        copy_path_from_base();
        url_.query = base_->query;
        if (c_ == '?') {
            // An empty query differs from none: "x?" has one, "x" has not.
            url_.query = "";
            state_ = ParserState::Query;
        } else if (c_ == '#') {
            url_.fragment = "";
            state_ = ParserState::Fragment;
        } else if (c_ != kEof) {
            url_.query.reset();
            shorten_path(url_);
            state_ = ParserState::Path;
            --pointer_;
        }
        return Step::Next;
    }

    // One slash keeps the base's authority and starts from an empty path; a second one means that
    // the input brings its own authority.
    Step relative_slash() {
        if (special() && (c_ == '/' || c_ == '\\')) {
            state_ = ParserState::SpecialAuthorityIgnoreSlashes;
        } else if (c_ == '/') {
            state_ = ParserState::Authority;
        } else {
            copy_authority_from_base();
            state_ = ParserState::Path;
            --pointer_;
        }
        return Step::Next;
    }

    Step special_authority_slashes() {
        if (c_ == '/' && remaining().starts_with('/')) {
            ++pointer_;
        } else {
            --pointer_;
        }
        state_ = ParserState::SpecialAuthorityIgnoreSlashes;
        return Step::Next;
    }

    Step special_authority_ignore_slashes() {
        if (c_ != '/' && c_ != '\\') {
            state_ = ParserState::Authority;
            --pointer_;
        }
        return Step::Next;
    }

    Step authority() {
        if (c_ == '@') {
            // Another '@' shows that the previous one belonged to the credentials, so it is put
            // back in encoded form. For "u@v:p@h" the username grows from "u" to "u%40v", the
            // password is "p" and the host is "h".
            if (at_sign_seen_) buffer_.insert(0, "%40");
            at_sign_seen_ = true;
            for (char ch : buffer_) {
                // Only the first ':' separates username and password. The flag lasts across '@'
                // signs, so later text keeps going to the password.
                if (ch == ':' && !password_token_seen_) {
                    password_token_seen_ = true;
                    continue;
                }
                std::string& target = password_token_seen_ ? url_.password : url_.username;
                detail::append_encoded(target, static_cast<unsigned char>(ch), EncodeSet::Userinfo);
            }
            buffer_.clear();
        } else if (ends_authority()) {
            if (at_sign_seen_ && buffer_.empty()) return fail("missing host after the credentials");
            pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
            buffer_.clear();
            state_ = ParserState::Host;
        } else {
            append_c();
        }
        return Step::Next;
    }

    Step host() {
        // File hosts have their own rules, such as "localhost" becoming empty, so the same byte is
        // handed to file_host().
        if (override_ && url_.scheme == "file") {
            --pointer_;
            state_ = ParserState::FileHost;
            return Step::Next;
        }
        // A ':' inside brackets is part of an IPv6 address, not the start of a port.
        if (c_ == ':' && !inside_brackets_) {
            if (buffer_.empty()) return fail("missing host before the port");
            if (override_ == ParserState::Hostname)
                return fail("invalid host: a hostname has no port");
            Result<std::string> host = parse_host(buffer_, !special());
            if (!host) return fail(host.error().description);
            url_.host = std::move(*host);
            buffer_.clear();
            state_ = ParserState::Port;
            return Step::Next;
        }
        if (ends_authority()) {
            // Leaves the terminator for path_start(), which has to tell '/', '?', '#' and the end
            // apart.
            --pointer_;
            if (special() && buffer_.empty()) return fail("missing host");
            // A change of host may not leave credentials or a port without a host to belong to.
            if (override_ && buffer_.empty() && (url_.includes_credentials() || url_.port)) {
                return fail("missing host: the URL has credentials or a port");
            }
            Result<std::string> host = parse_host(buffer_, !special());
            if (!host) return fail(host.error().description);
            url_.host = std::move(*host);
            buffer_.clear();
            state_ = ParserState::PathStart;
            return override_ ? Step::Return : Step::Next;
        }
        if (c_ == '[') inside_brackets_ = true;
        if (c_ == ']') inside_brackets_ = false;
        append_c();
        return Step::Next;
    }

    Step port() {
        if (is_digit(c_)) {
            // Leading zeros do not count; six significant digits are already out of range, so the
            // buffer stays short however long the port is.
            if (buffer_ == "0") buffer_.clear();
            // For "0080" the buffer goes "0", "0", "8", "80". For "1234567" it stops at "123456",
            // which is enough to fail the range test below.
            if (buffer_.size() < 6) append_c();
            return Step::Next;
        }
        // With an override any byte that is not a digit ends the port, so "8080abc" sets 8080.
        if (ends_authority() || override_) {
            if (!buffer_.empty()) {
                unsigned long value = 0;
                for (char digit : buffer_)
                    value = value * 10 + static_cast<unsigned long>(digit - '0');
                if (value > 65535) return fail("invalid port: out of range (greater than 65535)");
                const auto number = static_cast<std::uint16_t>(value);
                url_.port =
                    number == default_port(url_.scheme) ? std::nullopt : std::optional(number);
                buffer_.clear();
                if (override_) return Step::Return;
            }
            if (override_) return fail("invalid port: not a number");
            state_ = ParserState::PathStart;
            --pointer_;
            return Step::Next;
        }
        return fail("invalid port: unexpected code point " + describe_code_point());
    }

    Step file() {
        set_scheme("file");
        // Set before any return, so that a file URL has a host, empty if nothing better follows.
        url_.host = "";
        if (c_ == '/' || c_ == '\\') {
            state_ = ParserState::FileSlash;
            return Step::Next;
        }
        if (!base_ || base_->scheme != "file") {
            state_ = ParserState::Path;
            --pointer_;
            return Step::Next;
        }
        url_.host = base_->host;
        copy_path_from_base();
        url_.query = base_->query;
        if (c_ == '?') {
            url_.query = "";
            state_ = ParserState::Query;
        } else if (c_ == '#') {
            url_.fragment = "";
            state_ = ParserState::Fragment;
        } else if (c_ != kEof) {
            url_.query.reset();
            if (!starts_with_windows_drive_letter(from_pointer())) {
                shorten_path(url_);
            } else {
                url_.path.clear();
            }
            state_ = ParserState::Path;
            --pointer_;
        }
        return Step::Next;
    }

    Step file_slash() {
        if (c_ == '/' || c_ == '\\') {
            state_ = ParserState::FileHost;
            return Step::Next;
        }
        if (base_ && base_->scheme == "file") {
            url_.host = base_->host;
            if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path.empty() &&
                is_normalized_windows_drive_letter(base_->path[0])) {
                url_.path.push_back(base_->path[0]);
            }
        }
        state_ = ParserState::Path;
        --pointer_;
        return Step::Next;
    }

    Step file_host() {
        if (c_ != kEof && c_ != '/' && c_ != '\\' && c_ != '?' && c_ != '#') {
            append_c();
            return Step::Next;
        }
        --pointer_;
        if (!override_ && is_windows_drive_letter(buffer_)) {
            // The buffer is not a host but the first path segment, and stays in the buffer.
            state_ = ParserState::Path;
            return Step::Next;
        }
        if (buffer_.empty()) {
            url_.host = "";
            if (override_) return Step::Return;
            state_ = ParserState::PathStart;
            return Step::Next;
        }
        Result<std::string> host = parse_host(buffer_, !special());
        if (!host) return fail(host.error().description);
        // A file URL on "localhost" is stored like one without a host name, so both spellings
        // compare equal.
        if (*host == "localhost") host->clear();
        url_.host = std::move(*host);
        if (override_) return Step::Return;
        buffer_.clear();
        state_ = ParserState::PathStart;
        return Step::Next;
    }

    Step path_start() {
        if (special()) {
            state_ = ParserState::Path;
            if (c_ != '/' && c_ != '\\') --pointer_;
        } else if (!override_ && c_ == '?') {
            url_.query = "";
            state_ = ParserState::Query;
        } else if (!override_ && c_ == '#') {
            url_.fragment = "";
            state_ = ParserState::Fragment;
        } else if (c_ != kEof) {
            state_ = ParserState::Path;
            if (c_ != '/') --pointer_;
        } else if (override_ && !url_.host) {
            url_.path.emplace_back();
        }
        return Step::Next;
    }

    // Appends the code points from the pointer up to the first byte for which `stop` holds, each
    // percent-encoded with `set`, and leaves the pointer on the last one appended: the same as
    // one visit of the state per code point, without the per-byte dispatch.
    template <class Stop>
    void append_run(std::string& out, EncodeSet set, Stop stop) {
        // `stop` must be false for the byte at the pointer. Otherwise nothing would be appended,
        // the pointer would end one back, and the loop would visit the same byte in the same state
        // without end.
        auto p = static_cast<std::size_t>(pointer_);
        while (p < input_.size() && !stop(input_[p])) {
            detail::append_encoded(out, static_cast<unsigned char>(input_[p]), set);
            ++p;
        }
        pointer_ = static_cast<std::ptrdiff_t>(p) - 1;
    }

    Step path() {
        // Must name the same terminators as the `stop` test below, since append_run() relies on
        // the two agreeing.
        const bool end = c_ == kEof || is_slash() || (!override_ && (c_ == '?' || c_ == '#'));
        if (!end) {
            append_run(buffer_, EncodeSet::Path, [this](char b) {
                return b == '/' || (special_ && b == '\\') ||
                       (!override_ && (b == '?' || b == '#'));
            });
            return Step::Next;
        }
        // As the last segment, ".." leaves an empty one behind to keep the trailing slash:
        // "/a/b/.." becomes ["a", ""], that is "/a/". Before a slash nothing is added, so
        // "/a/../b" is just ["b"].
        if (is_double_dot(buffer_)) {
            shorten_path(url_);
            if (!is_slash()) url_.path.emplace_back();
        } else if (is_single_dot(buffer_)) {
            // The same rule for ".": "/a/." gives "/a/", while "/a/./b" gives "/a/b".
            if (!is_slash()) url_.path.emplace_back();
        } else {
            // Only the first segment of a file path can be a drive; "C|" is stored as "C:", the
            // form that shorten_path() looks for.
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
                buffer_[1] = ':';
            }
            url_.path.push_back(std::move(buffer_));
        }
        buffer_.clear();
        if (c_ == '?') {
            url_.query = "";
            state_ = ParserState::Query;
        } else if (c_ == '#') {
            url_.fragment = "";
            state_ = ParserState::Fragment;
        }
        return Step::Next;
    }

    Step opaque_path() {
        if (c_ == '?') {
            url_.query = "";
            state_ = ParserState::Query;
        } else if (c_ == '#') {
            url_.fragment = "";
            state_ = ParserState::Fragment;
        } else if (c_ == ' ') {
            // A space before a query or fragment is encoded so that it survives their removal.
            const std::string_view rest = remaining();
            // Each space is judged by the byte right after it, so "a  ?q" keeps the first space
            // and encodes the second: "a %20".
            url_.opaque_path += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
        } else if (c_ != kEof) {
            // The run stops at spaces as well, so that each comes back to the branch above.
            append_run(url_.opaque_path, EncodeSet::C0Control,
                       [](char b) { return b == '?' || b == '#' || b == ' '; });
        }
        return Step::Next;
    }

    Step query() {
        if ((!override_ && c_ == '#') || c_ == kEof) {
            if (c_ == '#') {
                url_.fragment = "";
                state_ = ParserState::Fragment;
            }
            return Step::Next;
        }
        // A run that starts in this state by override may find no query yet. With an override '#'
        // does not end the query but is part of it.
        if (!url_.query) url_.query = "";
        append_run(*url_.query, special() ? EncodeSet::SpecialQuery : EncodeSet::Query,
                   [this](char b) { return !override_ && b == '#'; });
        return Step::Next;
    }

    Step fragment() {
        if (c_ != kEof) {
            if (!url_.fragment) url_.fragment = "";
            // Nothing ends a fragment but the end of input, so one run takes all the rest, further
            // '#' signs included.
            append_run(*url_.fragment, EncodeSet::Fragment, [](char) { return false; });
        }
        return Step::Next;
    }

    // Not changed during the run, as the views from remaining() and from_pointer() point into it.
    std::string input_;
    Url& url_;
    // Null without a base. no_scheme() and scheme_end() test it before they choose a state that
    // reads it unchecked.
    const Url* base_;
    std::optional<ParserState> override_;
    ParserState state_;
    bool special_;
    std::string buffer_;
    std::string error_;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
    // Signed, because a handler may step back from 0 to -1 before the loop's increment.
    std::ptrdiff_t pointer_ = 0;
    int c_ = kEof;
};

}  // namespace

// The Url is local, so a failed parse hands out none of what was already written.
Result<Url> parse(std::string_view input, const Url* base) {
    Url url;
    Parser parser(preprocess(input, true), url, base, std::nullopt);
    if (Result<> ran = parser.run(); !ran) return ran.error();
    return url;
}

// The base is parsed without a base of its own, so it must be absolute. It lives until the inner
// call returns, and the result holds copies of its parts.
Result<Url> parse(std::string_view input, std::string_view base) {
    Result<Url> base_url = parse(base);
    if (!base_url) return Failure{"invalid base URL: " + base_url.error().description};
    return parse(input, &*base_url);
}

// Spaces at the ends are kept as part of the value, but tabs and newlines still go. There is no
// base, so the override must not be a state that reads one unchecked, such as Relative.
Result<> parse_with_override(std::string_view input, Url& url, ParserState state_override) {
    Parser parser(preprocess(input, false), url, nullptr, state_override);
    return parser.run();
}

}  // namespace weburl
