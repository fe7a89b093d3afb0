// Start-up: the application description, the context on its own thread, the event loop.
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "client.h"
#include "client_context.h"
#include "ostrelia/game_host.h"
#include "shell/opener_service.h"
#include "shell/process_service.h"

namespace ostrelia {

namespace {

constexpr std::size_t CONTEXT_STACK_BYTES = 0x800000;  // 8 MiB

}  // namespace

weburl::Expected<int> run_client() {
    return run_client(GAME_HOST);
}

weburl::Expected<int> run_client(std::string_view game_host) {
    shell::AppBuilder builder;
    builder.service(std::make_unique<shell::ProcessService>());
    builder.service(std::make_unique<shell::OpenerService>(
        shell::OpenerOptions{.intercept_link_clicks = true}));
    builder.setup(
        [host = std::string(game_host)](shell::App& app) { return setup_game_window(app, host); });

    std::optional<weburl::Expected<shell::ClientContext>> context;
    const auto build = [&] {
        // An exception must not end the process from the helper thread: it is a failed build.
        try {
            context.emplace(build_client_context());
        } catch (const std::exception& error) {
            context.emplace(weburl::Error{error.what()});
        }
    };
    if (auto error = run_on_thread_with_stack(CONTEXT_STACK_BYTES, build)) {
        return weburl::Error{"unable to create thread with 8MiB stack: " + *error};
    }
    if (!*context) {
        return weburl::Error{"la construction du contexte intégré du client a échoué: " +
                             context->error().description};
    }

    auto app = builder.build(std::move(**context));
    if (!app) return weburl::Error{std::string(LAUNCH_FAILURE) + ": " + app.error().description};
    return (*app)->run();
}

}  // namespace ostrelia
