#pragma once
// UTF-8 helpers of the URL parser: the parser works on bytes of valid UTF-8, so every
// delimiter it looks for is a single ASCII byte and non-ASCII bytes are never mistaken for one.

#include <string>
#include <string_view>

namespace weburl::detail {

bool is_valid_utf8(std::string_view input);

// Replaces each maximal invalid subsequence with U+FFFD, as the Encoding Standard's decoder does.
std::string to_valid_utf8(std::string_view input);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace weburl::detail
