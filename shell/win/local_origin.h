#pragma once
// The client's private local origin on WebView2: a custom scheme of our own, registered with the
// runtime and answered from the LocalAssetServer through resource-request interception.

#include <string>
#include <string_view>

#include "shell/assets.h"

namespace shell::win {

inline constexpr std::string_view LOCAL_SCHEME = "ostrelia";
inline constexpr std::string_view LOCAL_HOST = "localhost";

// Whether a document address is on the local origin: the scheme and host exactly, any path.
bool is_local_origin_uri(std::string_view uri);

// The whole answer to one request of the local scheme: GET and HEAD of the local origin only.
HttpResponse answer_local_request(const LocalAssetServer& server, std::string_view method,
                                  std::string_view uri);

}  // namespace shell::win
