/*
 * Checks the text rules applied before anything is handed to the system: encoding a URL, quoting a
 * command-line argument, and refusing some paths. Each function is a plain text check or
 * conversion, tested by a table of its own.
 */
#include "shell/system_text.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// An existing %20 is not encoded a second time, and letters outside ASCII pass unchanged; quotes,
// spaces, backslashes and control characters are encoded.
TEST(SystemText, UrlsReachTheHandlerAsOneArgument) {
    const struct {
        const char* url;
        const char* handed;
    } cases[] = {
        {"https://game.example/a?b=c#d", "https://game.example/a?b=c#d"},
        {"mailto:a@example.com?subject=Salut%20toi", "mailto:a@example.com?subject=Salut%20toi"},
        {"tel:+33\" --injecte \"1", "tel:+33%22%20--injecte%20%221"},
        {"mailto:a@example.com -attach C:\\Users\\x\\secret.txt",
         "mailto:a@example.com%20-attach%20C:%5CUsers%5Cx%5Csecret.txt"},
        {"tel:1<2>3^4|5{6}7`8", "tel:1%3C2%3E3%5E4%7C5%7B6%7D7%608"},
        {"tel:1\t2\n3\x7f", "tel:1%092%0A3%7F"},
        {"mailto:élu@example.fr", "mailto:élu@example.fr"},
    };
    for (const auto& c : cases) EXPECT_EQ(url_for_system_handler(c.url), c.handed) << c.url;
}

// Backslashes are doubled only in front of a quote. A final one precedes the closing quote and so
// becomes two; in a\"b it becomes two, then \" follows, three in a row. Empty text still gives a
// pair of quotes, or the argument would vanish.
TEST(SystemText, ArgumentsAreQuotedAsTheCommandLineParserReadsThem) {
    const struct {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"with space", R"("with space")"},
        {R"(C:\dossier\)", R"("C:\dossier\\")"},
        {R"(C:\a\\b)", R"("C:\a\\b")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a\"b)", R"("a\\\"b")"},
        {R"(x" --injecte "y)", R"("x\" --injecte \"y")"},
    };
    for (const auto& c : cases) EXPECT_EQ(quoted_command_line_argument(c.text), c.quoted) << c.text;
}

// Only the last extension counts, in either case, after trailing dots and spaces are dropped:
// "run.bat. . " is still a batch file.
TEST(SystemText, ProgramsAndOtherMachinesAreNeverOpened) {
    const struct {
        const char* path;
        bool opened;
    } cases[] = {
        {R"(C:\Users\joueur\Documents\partie.txt)", true},
        {R"(C:\Users\joueur\Documents\)", true},
        {"/home/joueur/partie.png", true},
        {"notes.exe.txt", true},
        {R"(C:\Windows\System32\calc.exe)", false},
        {R"(C:\x\setup.MSI)", false},
        {R"(C:\x\run.bat. . )", false},
        {"script.ps1", false},
        {"raccourci.lnk", false},
        {"lien.url", false},
        {R"(\\serveur\partage\image.png)", false},
        {"//serveur/partage/image.png", false},
        {R"(\\?\UNC\serveur\partage)", false},
        {R"(\\.\pipe\x)", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!why_path_never_opened(c.path).has_value(), c.opened) << c.path;
    }
}

}  // namespace
}  // namespace shell
