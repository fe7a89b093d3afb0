// The web-process extension: the navigation gate's hooks for main-frame requests
// (navigation_hooks), and the page channel of every frame (page_channel), which also quiets
// foreign frames (quiet_frames). Protocol in ../webext_protocol.h.
#include <webkit2/webkit-web-extension.h>

#include <memory>

#include "../webext_protocol.h"
#include "gate_client.h"
#include "navigation_hooks.h"
#include "page_channel.h"

namespace {

// The one connection to the UI process's gate, for the web process's whole life (it loads the
// module once and never unloads it).
std::unique_ptr<shell::gtk::GateClient>& gate() {
    static std::unique_ptr<shell::gtk::GateClient> instance;
    return instance;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    shell::gtk::watch_navigations(page, gate().get());
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* web_extension, GVariant* data) {
    namespace protocol = shell::gtk::protocol;
    if (data && g_variant_is_of_type(data, G_VARIANT_TYPE(protocol::INIT_DATA))) {
        const char* name = nullptr;
        const char* token = nullptr;
        g_variant_get(data, "(&s&s)", &name, &token);
        gate() = std::make_unique<shell::gtk::GateClient>(name, token);
    }
    g_signal_connect(web_extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    shell::gtk::install_page_channel(webkit_script_world_get_default());
}
