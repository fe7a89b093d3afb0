#pragma once
// Where the client asks the web engine to keep the player's data (cookies, storage, cache). The
// names and the mode are what stored profiles are found by after an upgrade: change none of them.
// Each back end finds the system's per-user folders its own way and hands the result to its
// engine; what lies inside these folders is the engine's own. Paths stay in the system's own
// string type (UTF-16 on Windows), so a folder the system names is passed on as it is.

#include <string>
#include <string_view>
#include <type_traits>

namespace shell {

// The file an engine that asks for one keeps the cookies in, inside the profile's data folder.
inline constexpr std::string_view COOKIE_FILE_NAME = "cookies.sqlite";

// The data folder is the player's alone; the client makes it before the engine starts.
inline constexpr unsigned PROFILE_DATA_FOLDER_MODE = 0700;

// The system's per-user folders and how its paths are written.
template <class String>
struct BasicUserFolders {
    String data;
    String cache;  // empty on a system whose engine keeps its cache inside the data folder
    typename String::value_type separator = '/';
};

template <class String>
struct BasicProfileLayout {
    String data_folder;
    String cache_folder;  // empty when the engine keeps its cache in `data_folder`
    String cookie_file;   // for an engine that asks where to keep cookies
    unsigned data_folder_mode = PROFILE_DATA_FOLDER_MODE;
};

using UserFolders = BasicUserFolders<std::string>;
using ProfileLayout = BasicProfileLayout<std::string>;

namespace profile_detail {

// One separator between the parts, however many the folder ends with ("/" stays the root).
template <class String>
String join(const String& folder, const String& name, typename String::value_type separator) {
    const auto last = folder.find_last_not_of(separator);
    String joined = last == String::npos ? String{} : folder.substr(0, last + 1);
    if (!folder.empty()) joined += separator;
    joined += name;
    return joined;
}

}  // namespace profile_detail

// Each of the profile's folders is named by the client's identifier inside its per-user folder.
template <class String>
BasicProfileLayout<String> profile_layout(const BasicUserFolders<String>& folders,
                                          const std::type_identity_t<String>& identifier) {
    using profile_detail::join;
    BasicProfileLayout<String> layout;
    layout.data_folder = join(folders.data, identifier, folders.separator);
    if (!folders.cache.empty())
        layout.cache_folder = join(folders.cache, identifier, folders.separator);
    layout.cookie_file =
        join(layout.data_folder, String(COOKIE_FILE_NAME.begin(), COOKIE_FILE_NAME.end()),
             folders.separator);
    return layout;
}

}  // namespace shell
