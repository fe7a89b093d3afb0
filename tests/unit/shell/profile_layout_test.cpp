/*
 * Checks how the profile's paths are built from the user's folders and the application's
 * identifier. profile_layout joins the two with the separator it is given and places the cookie
 * file inside the data folder. It works on the string type of the folders, so one test uses narrow
 * strings and the other wide ones.
 */
#include "shell/profile_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

const std::string IDENTIFIER = "fr.tolva.ostrelia";

struct Case {
    const char* name;
    UserFolders folders;
    ProfileLayout expected;
};

// Players' profiles are found again only on these exact paths.
TEST(ProfileLayout, NamesEachFolderByTheIdentifier) {
    // Trailing separators are dropped before one is added, so "/srv/data//" gives a single slash
    // and "/" does not give two. An empty cache folder stays empty instead of turning into a path
    // at the root. Mode 0700 leaves the data folder to its owner alone.
    const Case cases[] = {
        {"the system's folders",
         {"/home/p/.local/share", "/home/p/.cache", '/'},
         {"/home/p/.local/share/fr.tolva.ostrelia", "/home/p/.cache/fr.tolva.ostrelia",
          "/home/p/.local/share/fr.tolva.ostrelia/cookies.sqlite", 0700}},
        {"folders written with trailing separators",
         {"/srv/data//", "/srv/cache/", '/'},
         {"/srv/data/fr.tolva.ostrelia", "/srv/cache/fr.tolva.ostrelia",
          "/srv/data/fr.tolva.ostrelia/cookies.sqlite", 0700}},
        {"the root",
         {"/", "/", '/'},
         {"/fr.tolva.ostrelia", "/fr.tolva.ostrelia", "/fr.tolva.ostrelia/cookies.sqlite", 0700}},
        {"an engine that keeps its cache with its data",
         {"/home/p/.local/share", "", '/'},
         {"/home/p/.local/share/fr.tolva.ostrelia", "",
          "/home/p/.local/share/fr.tolva.ostrelia/cookies.sqlite", 0700}},
    };
    for (const Case& c : cases) {
        // Names the row in the message of any of the four expectations that fails.
        SCOPED_TRACE(c.name);
        const ProfileLayout layout = profile_layout(c.folders, IDENTIFIER);
        EXPECT_EQ(layout.data_folder, c.expected.data_folder);
        EXPECT_EQ(layout.cache_folder, c.expected.cache_folder);
        EXPECT_EQ(layout.cookie_file, c.expected.cookie_file);
        EXPECT_EQ(layout.data_folder_mode, c.expected.data_folder_mode);
    }
}

// Windows names its folders in UTF-16, which may hold what UTF-8 cannot (a lone surrogate): the
// folder goes to the runtime as the system named it.
TEST(ProfileLayout, KeepsTheSystemsOwnPathsAsTheyAre) {
    // The hexadecimal escape ends at the backslash that follows, which is no hexadecimal digit.
    const std::wstring local = L"C:\\Users\\Z\u00e9lie \xD800\\AppData\\Local";
    const auto layout =
        profile_layout(BasicUserFolders<std::wstring>{local, {}, L'\\'}, L"fr.tolva.ostrelia");
    EXPECT_EQ(layout.data_folder, local + L"\\fr.tolva.ostrelia");
    EXPECT_EQ(layout.cache_folder, L"");
}

}  // namespace
}  // namespace shell
