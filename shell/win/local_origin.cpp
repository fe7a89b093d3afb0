/*
 * Recognises addresses of the client's private origin and answers requests for them from the asset
 * server. A request passes the origin check, then the method check, then URL parsing, so a foreign
 * address gets 404 whatever its method.
 */
#include "local_origin.h"

#include "weburl/url.h"

namespace shell::win {

namespace {

constexpr std::string_view AUTHORITY_END = "/?#";

std::string origin_prefix() {
    return std::string(LOCAL_SCHEME) + "://" + std::string(LOCAL_HOST);
}

}  // namespace

bool is_local_origin_uri(std::string_view uri) {
    const std::string prefix = origin_prefix();
    if (!uri.starts_with(prefix)) return false;
    const std::string_view rest = uri.substr(prefix.size());
    // "ostrelia://localhost.evil/" and "ostrelia://localhost:1/" are other origins.
    return rest.empty() || AUTHORITY_END.find(rest.front()) != std::string_view::npos;
}

HttpResponse answer_local_request(const LocalAssetServer& server, std::string_view method,
                                  std::string_view uri) {
    if (!is_local_origin_uri(uri)) return plain_response(404, "Not Found");
    if (method != "GET" && method != "HEAD") return plain_response(405, "Method Not Allowed");
    auto url = weburl::parse(uri);
    if (!url) return plain_response(404, "Not Found");
    std::string path = url->pathname();
    HttpResponse response = server.serve(path.empty() ? "/" : path);
    // HEAD is served as GET first, so its status stays the same.
    if (method == "HEAD") response.body.clear();
    return response;
}

}  // namespace shell::win
