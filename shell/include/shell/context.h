#pragma once
// The immutable record with which the platform is started.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/access.h"
#include "shell/assets.h"
#include "shell/load_failure.h"
#include "shell/result.h"

namespace shell {

struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::string pre_release, build;
    static Result<SemVer> parse(std::string_view text);
    friend bool operator==(const SemVer&, const SemVer&) = default;
};

struct WindowIcon {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
};

// The emblem's other sizes a window offers the desktop beside the built-in image, where the
// installed icon theme has them under the application's id (the packages install them), so that
// docks and switchers need not scale it (up to 128: X would not carry a list with 256 too).
inline constexpr std::array<int, 5> WINDOW_ICON_THEME_SIZES{16, 24, 48, 64, 128};

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
};

// What every window shows of its own while its page cannot: the view's colour until its first
// page is shown (then white, the web's default, under pages that set no background), and the page
// that stands in for a page that failed (none: the engine's own error).
struct WindowLook {
    std::optional<Rgb> background;
    FailurePage failure_page;
};

struct WindowConfig {
    std::string label;
};

// The client's immutable record. Fields that no code of this client reads yet are kept for the
// platform features they belong to, each with where it is meant to be used.
struct ClientConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;   // the platform opens these at start
    std::optional<std::string> csp;      // policy for local pages
    std::optional<std::string> dev_csp;  // for a development server's pages (the client has none)
    bool csp_amendment_allowed = true;   // the asset server adds digests and nonces
    bool freeze_prototype = false;       // for the page-API scripts: freeze Object.prototype first
    std::vector<std::pair<std::string, std::string>> extra_headers;  // for the asset server
    bool page_api = true;
    bool asset_protocol = false;  // for an asset scheme serving the disk (the client has none)
    std::string frontend_dist;    // used by the build only
    // Build and packaging settings, carried only.
    std::vector<std::string> bundle_icons;
    bool bundle_active = true;
    bool remove_unused_commands = false;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

enum class PageToNativeMode { Direct };

struct ClientContext {
    ClientConfig config;
    PackageInfo package;
    AssetTable assets;
    std::optional<WindowIcon> default_window_icon;
    WindowLook default_window_look;
    AccessTables access;
    PermissionCatalogue catalogue;  // for a platform that adds grants at run time; never read here
    std::array<std::string, 3> page_api_scripts;                 // core, opener, process
    PageToNativeMode page_to_native = PageToNativeMode::Direct;  // for a back end to choose its
                                                                 // page channel; one mode today
};

}  // namespace shell
