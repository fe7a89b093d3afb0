/*
 * Turns events into lines of JSON and appends them to the log, converting between UTF-16 and UTF-8
 * on the way. A Record gathers finished JSON values, line() joins them, and write() opens, appends
 * and closes the file for each record, so no handle or buffer is shared between calls.
 */
#include "record.h"

#include <cstdio>

namespace standin {

std::string utf8(const wchar_t* text) {
    if (!text || !*text) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // With length -1 the count includes the terminator: one two-byte character gives n = 3 and a
    // string of 2. A failed conversion gives 0 and so an empty string.
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::string env_text(const wchar_t* name) {
    wchar_t value[4096];
    const DWORD n = GetEnvironmentVariableW(name, value, 4096);
    // A value that does not fit returns the size it needs, at least 4096, and then reads like an
    // unset one.
    if (n == 0 || n >= 4096) return {};
    return utf8(value);
}

std::wstring wide(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
    return out;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for negative values below 0x20 and
    // escaped.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string Record::line() const {
    std::string out = "{";
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (i) out += ",";
        out += json_string(fields_[i].first) + ":" + fields_[i].second;
    }
    return out + "}\n";
}

void write(const Record& record) {
    wchar_t path[MAX_PATH * 2];
    if (!GetEnvironmentVariableW(L"OSTRELIA_STANDIN_LOG", path, MAX_PATH * 2)) return;
    // Append access puts each write at the current end of the file, and the sharing flags let a
    // test keep it open for reading meanwhile.
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string text = record.line();
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace standin
