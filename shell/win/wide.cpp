/*
 * Converts in two calls, the first to measure and the second to fill a string of exactly that
 * size; empty or unconvertible input gives an empty string.
 */
#include "wide.h"

namespace shell::win {

std::wstring to_wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // The explicit length keeps a terminator out of the count: the two bytes of "é" give 1.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
    return out;
}

std::string to_utf8(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::string take_co_string(LPWSTR text) {
    if (!text) return {};
    std::string out = to_utf8(text);
    // Freed only after the copy is made.
    CoTaskMemFree(text);
    return out;
}

}  // namespace shell::win
