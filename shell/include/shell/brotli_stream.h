#pragma once
// Decoding the brotli streams (RFC 7932) that the build embeds.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace shell {

// One complete stream, nothing after it; anything else is a bad stream and gives nothing.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stream);

}  // namespace shell
