// The local asset server's portable logic: request paths, content types and the policy header.
#include <array>
#include <exception>
#include <utility>

#include "shell/assets.h"

namespace shell {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// WHATWG percent-decode: a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

HttpResponse plain(int status, std::string reason) {
    HttpResponse response;
    response.status = status;
    response.body = reason;
    response.reason = std::move(reason);
    response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    return response;
}

}  // namespace

std::string asset_key_for_path(std::string_view request_path) {
    // A URL path never holds a raw "?" or "#"; whatever follows one is query or fragment.
    request_path = request_path.substr(0, request_path.find_first_of("?#"));
    std::string path = percent_decode(request_path);
    if (path.starts_with('/')) path.erase(0, 1);
    if (path.empty()) return "/index.html";
    if (path.ends_with('/')) path.pop_back();
    return "/" + path;
}

std::string_view content_type_for_key(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> types{{
        {".html", "text/html"},
        {".htm", "text/html"},
        {".svg", "image/svg+xml"},
        {".css", "text/css"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain"},
    }};
    for (const auto& [extension, type] : types) {
        if (key.ends_with(extension)) return type;
    }
    return "application/octet-stream";
}

LocalAssetServer::LocalAssetServer(const AssetTable& table, std::string policy, NonceSource nonces)
    : table_(table), policy_(std::move(policy)), nonces_(std::move(nonces)) {}

HttpResponse LocalAssetServer::serve(std::string_view request_path) const {
    const std::string key = asset_key_for_path(request_path);
    std::optional<std::string> body = table_.get(key);
    if (!body) return plain(404, "Not Found");

    HttpResponse response;
    response.headers.emplace_back("Content-Type", std::string(content_type_for_key(key)));
    if (key.ends_with(".html")) {
        try {
            std::string header = amend_policy(policy_, table_.policyHashes(key), *body, nonces_);
            if (!policy_.empty()) response.headers.emplace_back("Content-Security-Policy", header);
        } catch (const std::exception&) {
            // No random source: better no page than a page with a guessable nonce.
            return plain(500, "Internal Server Error");
        }
    }
    response.body = std::move(*body);
    return response;
}

}  // namespace shell
