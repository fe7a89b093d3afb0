#pragma once
// The built-in local files, their policy hashes, and the local asset server's portable logic.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/document_origin.h"
#include "shell/local_requester.h"
#include "shell/result.h"

namespace shell {

// The placeholder tokens that local pages carry in nonce attributes; replaced on every response.
inline constexpr std::string_view SCRIPT_NONCE_PLACEHOLDER = "__OSTRELIA_SCRIPT_NONCE__";
inline constexpr std::string_view STYLE_NONCE_PLACEHOLDER = "__OSTRELIA_STYLE_NONCE__";

struct PolicyHash {
    enum class Kind { Script, Style };
    Kind kind;
    std::string source;  // e.g. 'sha256-...', quotes included
};

// One file as the build step stores it: a complete brotli stream.
struct EmbeddedFile {
    std::string_view key;
    std::span<const std::uint8_t> brotli;
};

class AssetTable {
  public:
    AssetTable() = default;
    AssetTable(std::vector<EmbeddedFile> files, std::vector<PolicyHash> global_hashes,
               std::vector<std::pair<std::string, std::vector<PolicyHash>>> page_hashes);

    // The decompressed file, or nothing for an unknown key or a stream that does not decode.
    std::optional<std::string> get(std::string_view key) const;
    // The global hashes and the page's own.
    std::vector<PolicyHash> policyHashes(std::string_view key) const;
    const std::vector<EmbeddedFile>& files() const { return files_; }

  private:
    std::vector<EmbeddedFile> files_;
    std::vector<PolicyHash> global_hashes_;
    std::vector<std::pair<std::string, std::vector<PolicyHash>>> page_hashes_;
};

struct HttpResponse {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// A source of 64-bit nonces; the default draws from the system's cryptographic source, and fails
// when that source does.
using NonceSource = std::function<Result<std::uint64_t>()>;
NonceSource system_nonce_source();

// The policy sent with a local page: each nonce placeholder in `page` is replaced by a fresh nonce
// of its own, and script-src and style-src receive 'self' (when missing), those nonces and the
// hashes of their kind. A directive that receives nothing stays as written. Fails when a nonce
// cannot be drawn (`page` is then partly amended and must not be served).
Result<std::string> amend_policy(std::string_view policy, const std::vector<PolicyHash>& hashes,
                                 std::string& page, const NonceSource& nonces);

// Request path to asset key: "/" gives "/index.html"; percent-decoded; one trailing "/" ignored.
std::string asset_key_for_path(std::string_view request_path);
// A plain-text answer whose body is its reason phrase, for paths and methods that get no file.
HttpResponse plain_response(int status, std::string reason);
std::string_view content_type_for_key(std::string_view key);

// Whether an address is on the local origin: the scheme and host exactly (no port, no user
// information, no other host), any path.
bool is_local_origin_url(std::string_view url);

// One request of the engine for the local origin, whole.
struct LocalRequest {
    std::string_view method;
    std::string_view url;  // the full address
    // Who asks, where the engine tells; a request of anyone but the origin itself is refused.
    std::optional<LocalRequester> requester;
};

// Serves the table: HTML pages get the policy header with their hashes and fresh nonces.
class LocalAssetServer {
  public:
    LocalAssetServer(const AssetTable& table, std::string policy,
                     NonceSource nonces = system_nonce_source());
    // GET and HEAD (no body) of the local origin are served; an address of another authority is
    // a 404, a requester other than the origin a 403, another method a 405.
    HttpResponse answer(const LocalRequest& request) const;
    // The answer to a GET of `request_path` (still percent-encoded; a query is ignored).
    HttpResponse serve(std::string_view request_path) const;

  private:
    const AssetTable& table_;
    std::string policy_;
    NonceSource nonces_;
};

}  // namespace shell
