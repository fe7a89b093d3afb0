#pragma once
// The page-API scripts as the build embeds them: complete brotli streams (generated source).

#include <array>
#include <cstdint>
#include <span>

namespace shell {

// core, opener, process, then the page-call bookkeeping.
std::array<std::span<const std::uint8_t>, 4> page_api_streams();

}  // namespace shell
