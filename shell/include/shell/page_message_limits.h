#pragma once
// How large and how deep a page's message may be. The router refuses anything beyond; a back end
// whose transport sees the size first refuses it there with the same words, before a copy.

#include <cstddef>
#include <string>

namespace shell {

inline constexpr std::size_t MAX_PAGE_MESSAGE_BYTES = 1024 * 1024;  // of UTF-8
inline constexpr int MAX_PAGE_MESSAGE_NESTING = 64;  // arrays and objects inside one another

// A transport that carries the text inside a message of its own (JSON, in UTF-16 code units)
// refuses a message beyond this before converting it, with the words of the limit above; what
// it converts meets that limit.
inline constexpr std::size_t MAX_PAGE_MESSAGE_WIRE_UNITS = 8 * MAX_PAGE_MESSAGE_BYTES;

// The error text of a message the transport cannot read as the page's text.
inline constexpr char MALFORMED_PAGE_MESSAGE[] = "malformed page message";

// The error text of a message over `limit` bytes.
inline std::string oversized_page_message_error(std::size_t limit = MAX_PAGE_MESSAGE_BYTES) {
    return "invalid page message: larger than " + std::to_string(limit) + " bytes";
}

}  // namespace shell
