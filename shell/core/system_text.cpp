// Text handed to the system's handlers and programs.
#include "shell/system_text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace shell {

namespace {

// Control characters, DEL and the listed marks count. Bytes from 0x80 up don't, so UTF-8 text
// passes through, and neither does `%`.
bool splits_a_command_line(unsigned char c) {
    static constexpr std::string_view SPLITTERS = "\" <>\\^|{}`";
    return c < 0x20 || c == 0x7F || SPLITTERS.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// The lambda takes unsigned char because tolower is undefined for negative values other than EOF.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// What the system's default action runs rather than shows: programs, scripts, installers,
// shortcuts and the shell's own command files.
bool names_a_program(std::string_view path) {
    static constexpr std::array<std::string_view, 30> RUN = {".exe",
                                                             ".com",
                                                             ".bat",
                                                             ".cmd",
                                                             ".pif",
                                                             ".scr",
                                                             ".cpl",
                                                             ".msc",
                                                             ".msi",
                                                             ".msp",
                                                             ".mst",
                                                             ".vbs",
                                                             ".vbe",
                                                             ".js",
                                                             ".jse",
                                                             ".wsf",
                                                             ".wsh",
                                                             ".ps1",
                                                             ".psm1",
                                                             ".hta",
                                                             ".jar",
                                                             ".lnk",
                                                             ".url",
                                                             ".reg",
                                                             ".inf",
                                                             ".scf",
                                                             ".application",
                                                             ".appref-ms",
                                                             ".settingcontent-ms",
                                                             ".library-ms"};
    // The system drops trailing dots and spaces from a name: "x.exe. " runs x.exe.
    std::string_view name = path.substr(path.find_last_of("\\/") + 1);
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    // Only the last extension decides: `report.pdf.EXE` gives `.exe` and is found, while
    // `setup.exe.txt` gives `.txt` and is not. A name without a dot is never taken for a program.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string extension = lower(name.substr(dot));
    return std::find(RUN.begin(), RUN.end(), extension) != RUN.end();
}

}  // namespace

// Percent-encodes just the characters that could break up a command line, so `a b` becomes
// `a%20b`. Since `%` itself is kept, existing escapes survive and a second pass changes nothing.
std::string url_for_system_handler(std::string_view url) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (unsigned char c : url) {
        if (splits_a_command_line(c)) {
            out += '%';
            // High half of the byte first, then the low half: a quote, 0x22, becomes `%22`.
            out += DIGITS[c >> 4];
            out += DIGITS[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Wraps the text in quotes so that a program using the usual Windows argument rules reads it back
// as one argument. Empty text becomes a pair of quotes, which still counts as an argument.
std::string quoted_command_line_argument(std::string_view text) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            // Backslashes are only counted here, because how many to write depends on the
            // character after them.
            ++backslashes;
            continue;
        }
        // Backslashes stand for themselves unless a quote follows them.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        // The run has been written out, so the next one must count from zero.
        backslashes = 0;
        out += c;
    }
    // The closing quote follows a trailing run, so it is doubled; otherwise the last backslash
    // would escape that quote. `C:\my dir\` ends in two backslashes before the quote.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

// Returns the rest of a sentence that the caller starts with the path, or nothing when neither
// rule applies. It looks only at the text and never touches the file system.
std::optional<std::string> why_path_never_opened(std::string_view path) {
    // Either kind of slash counts, also mixed, so `\\server\share`, `//server/share` and device
    // names such as `\\.\pipe` are all caught.
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        return std::string("names an item on another machine or a device, which is never opened");
    }
    if (names_a_program(path)) {
        return std::string("names a program or a script, which is never opened");
    }
    return std::nullopt;
}

}  // namespace shell
