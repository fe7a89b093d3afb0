/*
 * Carries out requests that reach outside the client: ending or restarting it, opening a target
 * with a system handler or a given program, and showing files in a file manager. Targets become
 * URIs first, and programs started directly or through GIO get their environment from
 * `environment_` rather than this process's own. Failures to start come back as a Failure with a
 * text; the calls to GIO and D-Bus block until answered.
 */
#include "system_host.h"

#include <gio/gio.h>

#include "gobject_ptr.h"

namespace shell::gtk {

namespace {

std::optional<std::string> executable_path() {
    GCharPtr path(g_file_read_link("/proc/self/exe", nullptr));
    if (!path) return {};
    return std::string(path.get());
}

std::string file_uri(std::string_view path) {
    GObjectPtr<GFile> file(g_file_new_for_commandline_arg(std::string(path).c_str()));
    GCharPtr uri(g_file_get_uri(file.get()));
    return uri ? uri.get() : std::string();
}

}  // namespace

std::string uri_for_target(std::string_view target) {
    if (!target_is_path(target)) return std::string(target);
    return file_uri(target);
}

void SystemHost::exit(int code) {
    quit_(code);
}

// Only starts the new instance; this process goes on until it is ended separately. The command
// line holds just the executable's path, so the arguments of this run are not passed on.
Result<> SystemHost::restart() {
    auto path = executable_path();
    if (!path) return Failure{host_text::NO_EXECUTABLE_PATH};
    gchar* argv[] = {path->data(), nullptr};
    GStrvPtr environment = environment_.given_environment();
    ErrorSlot error;
    if (!g_spawn_async(nullptr, argv, environment.get(), G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                       error.out())) {
        return Failure{host_text::NOT_STARTED + std::string(error.message())};
    }
    return {};
}

Result<> SystemHost::open_with_system(std::string_view target,
                                      std::optional<std::string_view> with) {
    const std::string uri = uri_for_target(target);
    if (uri.empty()) return Failure{host_text::NOTHING_TO_OPEN};
    GObjectPtr<GAppLaunchContext> context = environment_.launch_context();
    ErrorSlot error;
    if (!with) {
        // Synchronous: returns once the handler named by the XDG MIME configuration is started.
        if (!g_app_info_launch_default_for_uri(uri.c_str(), context.get(), error.out()))
            return Failure{error.message()};
        return {};
    }
    // `with` is parsed as a command line, so quotes and spaces count as in a shell. Declaring URI
    // support makes GIO pass the URI itself instead of a local path.
    GObjectPtr<GAppInfo> app(g_app_info_create_from_commandline(
        std::string(*with).c_str(), nullptr, G_APP_INFO_CREATE_SUPPORTS_URIS, error.out()));
    if (!app) return Failure{error.message()};
    // A one-element list on the stack; GIO only reads it, so the const_cast changes nothing.
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    if (!g_app_info_launch_uris(app.get(), &uris, context.get(), error.out()))
        return Failure{error.message()};
    return {};
}

Result<> SystemHost::reveal_in_file_manager(const std::vector<std::string>& paths) {
    if (paths.empty()) return Failure{host_text::NOTHING_TO_REVEAL};
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const auto& path : paths) g_variant_builder_add(&uris, "s", uri_for_target(path).c_str());
    // The array of URIs and an empty startup id, as ShowItems takes them. The result is a floating
    // reference: the D-Bus call consumes it, and the branch without a bus must release it.
    GVariant* arguments = g_variant_new("(ass)", &uris, "");

    ErrorSlot error;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (bus) {
        GVariantPtr result(g_dbus_connection_call_sync(
            bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", arguments, nullptr, G_DBUS_CALL_FLAGS_NONE,
            static_cast<int>(FILE_MANAGER_ANSWER_TIMEOUT.count()), nullptr, error.out()));
        // Any reply counts as success. An error or timeout falls through to the folder below.
        if (result) return {};
    } else {
        g_variant_unref(g_variant_ref_sink(arguments));
    }
    // No file manager service: open the folder that holds the first item.
    GObjectPtr<GFile> item(g_file_new_for_commandline_arg(paths.front().c_str()));
    GObjectPtr<GFile> folder(g_file_get_parent(item.get()));
    // The root directory has no parent, so "/" ends here.
    if (!folder) return Failure{host_text::ITEM_WITHOUT_FOLDER};
    GCharPtr uri(g_file_get_uri(folder.get()));
    GObjectPtr<GAppLaunchContext> context = environment_.launch_context();
    // A fresh slot, because `error` may still hold the D-Bus failure and GLib expects an unset
    // error.
    ErrorSlot launch_error;
    if (!g_app_info_launch_default_for_uri(uri.get(), context.get(), launch_error.out())) {
        return Failure{launch_error.message()};
    }
    return {};
}

}  // namespace shell::gtk
