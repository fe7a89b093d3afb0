// Every service's permissions, carried whole; the page-call decision reads only the tables.
#include <algorithm>

#include "client_context.h"

namespace ostrelia {
namespace {

// Expands compact command lists into named allow and deny permissions and gathers them by service.
// Each table row carries a key, its commands and the length of the default part, so the order of
// the words matters: moving one across that boundary changes the default set. The opener and
// process services are added after the table, with default sets written out by name.
struct ServiceCommands {
    std::string_view key;
    std::string_view commands;  // separated by single spaces
    std::size_t default_count;  // the first commands make up the default set
};

// The core services' vocabulary; no page is granted any of it.
constexpr ServiceCommands CORE_SERVICES[] = {
    {"core:app",
     "name version identifier bundle_type default_window_icon locale register_listener "
     "remove_listener show hide set_theme set_dock_visible data_store_ids remove_data_store "
     "request_exit",
     8},
    {"core:event", "listen unlisten emit emit_to", 4},
    {"core:image", "new from_bytes from_path rgba size", 5},
    {"core:menu",
     "new append prepend insert remove remove_at items get popup create_default "
     "set_as_app_menu set_as_window_menu text set_text is_enabled set_enabled set_accelerator "
     "is_checked set_checked set_icon set_as_windows_menu set_as_help_menu",
     22},
    {"core:path", "resolve_directory resolve normalize join dirname extname basename is_absolute",
     8},
    {"core:resources", "close", 1},
    {"core:tray",
     "new get_by_id remove_by_id set_icon set_menu set_tooltip set_title set_visible "
     "set_temp_dir set_icon_as_template set_menu_on_left_click rect",
     12},
    {"core:webview",
     "webviews webview_position webview_size webview_is_visible create_webview "
     "create_webview_window set_webview_position set_webview_size set_webview_focus "
     "set_webview_zoom set_webview_background_color set_webview_auto_resize webview_show "
     "webview_hide webview_close reparent print clear_browsing_data",
     4},
    {"core:window",
     // the 28 of the default set: reading the window's state
     "get_all_windows scale_factor inner_position outer_position inner_size outer_size "
     "is_fullscreen is_minimized is_maximized is_focused is_decorated is_resizable "
     "is_maximizable is_minimizable is_closable is_visible is_enabled is_always_on_top "
     "is_on_all_workspaces is_shadowed title theme current_monitor primary_monitor "
     "monitor_from_point available_monitors cursor_position size_constraints "
     // changing it
     "create center request_user_attention set_resizable set_maximizable set_minimizable "
     "set_closable set_title maximize unmaximize toggle_maximize minimize unminimize show "
     "hide close destroy set_decorations set_shadow set_effects set_always_on_top "
     "set_always_on_bottom set_content_protected set_size set_min_size set_max_size "
     "set_size_constraints set_position set_fullscreen set_simple_fullscreen set_focus "
     "set_focusable set_enabled set_icon set_skip_taskbar set_cursor_grab set_cursor_visible "
     "set_cursor_icon set_cursor_position set_ignore_cursor_events start_dragging "
     "start_resize_dragging set_progress_bar set_badge_count set_badge_label set_overlay_icon "
     "set_visible_on_all_workspaces set_title_bar_style set_theme set_background_color",
     28},
};

// The words of a space-separated list.
std::vector<std::string_view> words(std::string_view list) {
    // The views point into the list passed in, so its text must outlive them; the lists used here
    // are string literals.
    std::vector<std::string_view> out;
    while (!list.empty()) {
        // When no space is left, find returns npos and min turns it into the length, so the last
        // word is taken whole. For "emit emit_to" the first turn has end 4 and takes "emit"; the
        // second has end 7 and takes "emit_to". Two spaces in a row would yield an empty word.
        const std::size_t end = std::min(list.find(' '), list.size());
        out.push_back(list.substr(0, end));
        // Drops the word and its space. After the last word there is no space to drop, and min
        // keeps the count within the view, as removing more than its size is undefined.
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return out;
}

// Only permission names take this form; the command inside keeps its underscores, so
// allow-open-url grants open_url.
std::string kebab(std::string_view command) {
    std::string out(command);
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

// "allow-<command>" and "deny-<command>" for each command of the list.
void add_command_permissions(shell::ServicePermissions& service, std::string_view commands) {
    for (std::string_view command : words(commands)) {
        const std::string allow = "allow-" + kebab(command), deny = "deny-" + kebab(command);
        // The fields are the name again, the commands allowed, the commands denied and a scope,
        // which command permissions leave unset.
        service.permissions[allow] = {allow, {std::string(command)}, {}, std::nullopt};
        service.permissions[deny] = {deny, {}, {std::string(command)}, std::nullopt};
    }
}

shell::ServicePermissions opener_permissions() {
    shell::ServicePermissions opener;
    add_command_permissions(opener, "open_url open_path reveal_item_in_dir");
    // Carries a scope of addresses and no command, so it takes effect beside the command
    // permissions in the default set. The open_path command has its permissions too but stays out
    // of that set.
    opener.permissions["allow-default-urls"] = {"allow-default-urls", {}, {}, default_url_scope()};
    opener.default_set = {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"};
    return opener;
}

shell::ServicePermissions process_permissions() {
    shell::ServicePermissions process;
    add_command_permissions(process, "exit restart");
    process.default_set = {"allow-exit", "allow-restart"};
    return process;
}

}  // namespace

shell::ServiceScope default_url_scope() {
    shell::ServiceScope urls;
    for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"}) {
        // Each pattern becomes a JSON object with the single key "url", for example with the value
        // "tel:*".
        nlohmann::json entry;
        entry["url"] = url;
        urls.allow.push_back(std::move(entry));
    }
    return urls;
}

shell::PermissionCatalogue permission_catalogue() {
    shell::PermissionCatalogue catalogue;
    catalogue.order = {"core"};
    // The core entry has no commands of its own; it refers to the default set of each service in
    // CORE_SERVICES, so a row added there needs its name here to count among the defaults.
    catalogue.services["core"].default_set = {
        "core:path:default",      "core:event:default", "core:window:default",
        "core:webview:default",   "core:app:default",   "core:image:default",
        "core:resources:default", "core:menu:default",  "core:tray:default"};

    for (const ServiceCommands& core : CORE_SERVICES) {
        shell::ServicePermissions& service = catalogue.services[std::string(core.key)];
        add_command_permissions(service, core.commands);
        const auto commands = words(core.commands);
        // For core:webview the count is 4, so the set ends with webview_is_visible and
        // create_webview stays out. A count larger than the number of words makes at() throw,
        // which run_client reports as a failed context build.
        for (std::size_t i = 0; i < core.default_count; ++i) {
            service.default_set.push_back("allow-" + kebab(commands.at(i)));
        }
        catalogue.order.emplace_back(core.key);
    }
    // Every key in the order list also has an entry in the services, so a new service has to be
    // added to both.
    catalogue.services["opener"] = opener_permissions();
    catalogue.services["process"] = process_permissions();
    catalogue.order.emplace_back("opener");
    catalogue.order.emplace_back("process");
    return catalogue;
}

}  // namespace ostrelia
