#pragma once
// What a data: URL holds, as an engine reports the address of a document it made from text.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The bytes a data: URL carries (its payload percent-decoded, then base64-decoded when it says
// ;base64); none for another scheme or a payload that does not decode.
std::optional<std::string> data_url_content(std::string_view url);

// Whether `url` is a document made from text that carries `identity` (never an empty one): how a
// window knows the document it asked for among those a page may start.
bool data_url_carries(std::string_view url, std::string_view identity);

}  // namespace shell
