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

// Takes the client from an empty builder to the end of its event loop. The services, the setup
// hook and the failure wording are registered first, then the context is built on a helper thread
// with this larger stack, and only then is the application built and run. A failure at one stage
// skips the later ones and comes back as a single description.
constexpr std::size_t CONTEXT_STACK_BYTES = 0x800000;  // 8 MiB

}  // namespace

shell::Result<int> run_client() {
    return run_client(GAME_HOST);
}

shell::Result<int> run_client(std::string_view game_host) {
    shell::AppBuilder builder;
    builder.service(std::make_unique<shell::ProcessService>());
    builder.service(std::make_unique<shell::OpenerService>(
        shell::OpenerOptions{.intercept_link_clicks = true}));
    // The hook keeps its own copy of the host, so it does not depend on the text behind the view.
    builder.setup(
        [host = std::string(game_host)](shell::App& app) { return setup_game_window(app, host); });
    builder.failure_wording(word_failure);

    // Filled by the helper thread through the reference that build captures. It is read only after
    // that thread has been waited for, so no lock is needed.
    std::optional<shell::Result<shell::ClientContext>> context;
    const auto build = [&] {
        // An exception must not end the process from the helper thread: it is a failed build.
        try {
            context.emplace(build_client_context());
        } catch (const std::exception& error) {
            context.emplace(shell::Failure{error.what()});
        }
    };
    if (auto ran = run_on_thread_with_stack(CONTEXT_STACK_BYTES, build); !ran) {
        return shell::Failure{"unable to create thread with 8MiB stack: " +
                              ran.error().description};
    }
    if (!*context) {
        return shell::Failure{"la construction du contexte intégré du client a échoué: " +
                              context->error().description};
    }

    auto app = builder.build(std::move(**context));
    if (!app) {
        return shell::Failure{std::string(LAUNCH_FAILURE) + ": " + word_failure(app.error())};
    }
    auto status = (*app)->run();
    if (!status) return shell::Failure{word_failure(status.error())};
    return status;
}

}  // namespace ostrelia
