// Content Security Policy amendment for local pages: fresh nonces and recorded hashes.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "shell/assets.h"

namespace shell {
namespace {

bool is_csp_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_csp_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_csp_space(text.back())) text.remove_suffix(1);
    return text;
}

// The size check comes first because std::equal reads as many characters of b as a has. The casts
// are needed because std::tolower is undefined for negative char values.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The views point into the text behind `directive`, so they are valid only while that text stays
// unchanged.
std::vector<std::string_view> tokens(std::string_view directive) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < directive.size()) {
        while (i < directive.size() && is_csp_space(directive[i])) ++i;
        const std::size_t start = i;
        while (i < directive.size() && !is_csp_space(directive[i])) ++i;
        if (i > start) out.push_back(directive.substr(start, i - start));
    }
    return out;
}

// The directives of a serialized policy (CSP 3 "parse a serialized CSP"), trimmed, empty ones
// dropped.
std::vector<std::string> split_directives(std::string_view policy) {
    std::vector<std::string> out;
    while (true) {
        // Without a semicolon left, npos makes substr take the whole rest, and the loop ends after
        // that part. "a; ;b" gives "a" and "b".
        const std::size_t semicolon = policy.find(';');
        const std::string_view part = trim(policy.substr(0, semicolon));
        if (!part.empty()) out.emplace_back(part);
        if (semicolon == std::string_view::npos) break;
        policy.remove_prefix(semicolon + 1);
    }
    return out;
}

// Replaces each occurrence of `placeholder` by a nonce of its own; gives the source expressions.
Result<std::vector<std::string>> replace_placeholders(std::string& page,
                                                      std::string_view placeholder,
                                                      const NonceSource& nonces) {
    std::vector<std::string> sources;
    std::size_t at = 0;
    while ((at = page.find(placeholder, at)) != std::string::npos) {
        const Result<std::uint64_t> drawn = nonces();
        if (!drawn) return drawn.error();
        const std::string nonce = std::to_string(*drawn);
        page.replace(at, placeholder.size(), nonce);
        // The search goes on behind the inserted nonce, so inserted text is not searched again.
        at += nonce.size();
        sources.push_back("'nonce-" + nonce + "'");
    }
    return sources;
}

// Adds to the first directive of that name, or appends a new one. With nothing to add the policy
// stays as it is, without even 'self'.
void amend_directive(std::vector<std::string>& directives, std::string_view name,
                     const std::vector<std::string>& additions) {
    if (additions.empty()) return;
    auto it = std::find_if(directives.begin(), directives.end(), [&](const std::string& d) {
        const auto parts = tokens(d);
        return !parts.empty() && iequals(parts.front(), name);
    });
    if (it == directives.end()) it = directives.insert(directives.end(), std::string(name));

    // Copies: the directive text grows below.
    const auto views = tokens(*it);
    const std::vector<std::string> existing(views.begin(), views.end());
    const auto has = [&](std::string_view source, bool keyword) {
        // The first token is the directive's name, so the search starts behind it. There is at
        // least that one token: the directive was either matched by its name or just created from
        // it.
        return std::any_of(existing.begin() + 1, existing.end(), [&](const std::string& token) {
            // Keywords such as 'self' ignore case; nonces and hashes must match exactly, since
            // case is part of their value.
            return keyword ? iequals(token, source) : token == source;
        });
    };
    if (!has("'self'", true)) *it += " 'self'";
    for (const std::string& source : additions) {
        if (!has(source, false)) *it += " " + source;
    }
}

}  // namespace

// Rewrites `page` in place and returns the policy that goes with it; the two belong together, as
// the policy lists the very nonces now in the page. When a draw fails, the placeholders before it
// are already replaced, so the page is left half done.
Result<std::string> amend_policy(std::string_view policy, const std::vector<PolicyHash>& hashes,
                                 std::string& page, const NonceSource& nonces) {
    auto script_sources = replace_placeholders(page, SCRIPT_NONCE_PLACEHOLDER, nonces);
    if (!script_sources) return script_sources.error();
    auto style_sources = replace_placeholders(page, STYLE_NONCE_PLACEHOLDER, nonces);
    if (!style_sources) return style_sources.error();
    std::vector<std::string>& script = *script_sources;
    std::vector<std::string>& style = *style_sources;
    for (const PolicyHash& hash : hashes) {
        (hash.kind == PolicyHash::Kind::Script ? script : style).push_back(hash.source);
    }

    std::vector<std::string> directives = split_directives(policy);
    // With an empty policy, no hashes and one script placeholder that draws 42, this gives
    // "script-src 'self' 'nonce-42'", and the style call adds nothing.
    amend_directive(directives, "script-src", script);
    amend_directive(directives, "style-src", style);

    std::string text;
    for (const std::string& directive : directives) {
        if (!text.empty()) text += "; ";
        text += directive;
    }
    return text;
}

}  // namespace shell
