#pragma once
// UTF-8 (the platform's text) and UTF-16 (Windows' text), and the strings COM hands over.

#include <objbase.h>
#include <windows.h>

#include <string>
#include <string_view>

namespace shell::win {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);
// Takes a string that a COM call allocated with CoTaskMemAlloc, frees it, and answers it as UTF-8.
std::string take_co_string(LPWSTR text);

}  // namespace shell::win
