// The local asset server's portable logic: request paths, content types and the policy header.
#include <array>
#include <exception>
#include <utility>

#include "shell/assets.h"
#include "weburl/url.h"

namespace shell {
HttpResponse plain_response(int status, std::string reason) {
    HttpResponse response;
    response.status = status;
    // The text serves as both body and reason, so it must be copied here before the next line
    // moves it away.
    response.body = reason;
    response.reason = std::move(reason);
    response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    return response;
}

// Cutting comes before decoding, so an encoded "%3F" stays part of the file name. For example,
// "/a%20b/?x" becomes "/a%20b/", then "/a b/", and ends as the key "/a b". Both "" and "/" give
// "/index.html".
std::string asset_key_for_path(std::string_view request_path) {
    // A URL path never holds a raw "?" or "#"; whatever follows one is query or fragment.
    request_path = request_path.substr(0, request_path.find_first_of("?#"));
    std::string path = weburl::percent_decode(request_path);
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
    // No extension in the table is a suffix of another, so the order of entries does not matter; a
    // new entry should keep that true. The comparison is case-sensitive, and a key that fits none
    // is served as plain bytes.
    for (const auto& [extension, type] : types) {
        if (key.ends_with(extension)) return type;
    }
    return "application/octet-stream";
}

namespace {

constexpr std::string_view AUTHORITY_END = "/?#";

std::string local_origin_prefix() {
    return std::string(LOCAL_SCHEME) + "://" + std::string(LOCAL_HOST);
}

}  // namespace

bool is_local_origin_url(std::string_view url) {
    const std::string prefix = local_origin_prefix();
    if (!url.starts_with(prefix)) return false;
    const std::string_view rest = url.substr(prefix.size());
    // "ostrelia://localhost.evil/" and "ostrelia://localhost:1/" are other origins.
    return rest.empty() || AUTHORITY_END.find(rest.front()) != std::string_view::npos;
}

LocalAssetServer::LocalAssetServer(const AssetTable& table, std::string policy, NonceSource nonces)
    : table_(table), policy_(std::move(policy)), nonces_(std::move(nonces)) {}

// The checks run from origin to requester to method, and the first that fails sets the status:
// 404, 403 or 405. The requester is compared only when the request names one.
HttpResponse LocalAssetServer::answer(const LocalRequest& request) const {
    if (!is_local_origin_url(request.url)) return plain_response(404, "Not Found");
    if (request.requester && !is_local_requester(*request.requester, local_origin())) {
        return plain_response(403, "Forbidden");
    }
    if (request.method != "GET" && request.method != "HEAD") {
        return plain_response(405, "Method Not Allowed");
    }
    // Cutting off the prefix relies on the origin check above having found it. What remains may be
    // empty or start with "?" or "#"; it is then served as "/", which leads to the index page.
    const std::string_view path = request.url.substr(local_origin_prefix().size());
    HttpResponse response = serve(path.starts_with('/') ? path : "/");
    // HEAD goes through the same lookup as GET, so its status and headers agree with GET and only
    // the body is dropped.
    if (request.method == "HEAD") response.body.clear();
    return response;
}

HttpResponse LocalAssetServer::serve(std::string_view request_path) const {
    const std::string key = asset_key_for_path(request_path);
    std::optional<std::string> body = table_.get(key);
    if (!body) return plain_response(404, "Not Found");

    HttpResponse response;
    response.headers.emplace_back("Content-Type", std::string(content_type_for_key(key)));
    if (key.ends_with(".html")) {
        // This needs the page body, so it must come before the body is moved into the response. It
        // runs even when the policy is empty, and a failure then still gives status 500; only the
        // header is left out.
        Result<std::string> header =
            amend_policy(policy_, table_.policyHashes(key), *body, nonces_);
        // No random source: better no page than a page with a guessable nonce.
        if (!header) return plain_response(500, "Internal Server Error");
        if (!policy_.empty()) response.headers.emplace_back("Content-Security-Policy", *header);
    }
    response.body = std::move(*body);
    return response;
}

}  // namespace shell
