// Test-only: the client with three more page permissions for the game page in its window
// (relaunch, and opening and revealing any path), which the product grants to no page, so that a
// test can see what the Windows back end asks of the system for them. Same entry otherwise.
#include <exception>
#include <optional>
#include <string>

#include "client.h"
#include "client_context.h"
#include "ostrelia/game_host.h"
#include "shell/opener_service.h"
#include "shell/process_service.h"
#include "shell/report.h"

namespace {

constexpr std::size_t CONTEXT_STACK_BYTES = 0x800000;  // as the client's

shell::Result<> grant_system_services(shell::AccessTables& tables) {
    auto game_pages =
        shell::make_remote_caller("https://" + std::string(ostrelia::GAME_HOST) + "/*");
    if (!game_pages) return game_pages.error();
    auto main_window = weburl::Glob::create(ostrelia::MAIN_WINDOW_LABEL);
    if (!main_window) return shell::Failure{main_window.error().description};
    for (const char* command : {"plugin:process|restart", "plugin:opener|open_path",
                                "plugin:opener|reveal_item_in_dir"}) {
        tables.grants[command].push_back({*game_pages, {*main_window}, {}, std::nullopt});
    }
    tables.service_scopes["opener"].allow.push_back(nlohmann::json{{"path", "*"}});
    return {};
}

shell::Result<int> run() {
    std::optional<shell::Result<shell::ClientContext>> context;
    auto ran = ostrelia::run_on_thread_with_stack(CONTEXT_STACK_BYTES, [&] {
        try {
            context.emplace(ostrelia::build_client_context());
        } catch (const std::exception& error) {
            context.emplace(shell::Failure{error.what()});
        }
    });
    if (!ran) return ran.error();
    if (!*context) return context->error();
    if (auto granted = grant_system_services((*context)->access); !granted) {
        return granted.error();
    }

    shell::AppBuilder builder;
    builder.service(std::make_unique<shell::ProcessService>());
    builder.service(std::make_unique<shell::OpenerService>(shell::OpenerOptions{}));
    builder.setup(
        [](shell::App& app) { return ostrelia::setup_game_window(app, ostrelia::GAME_HOST); });
    builder.failure_wording(ostrelia::word_failure);
    auto app = builder.build(std::move(**context));
    if (!app) return shell::Failure{ostrelia::word_failure(app.error())};
    auto status = (*app)->run();
    if (!status) return shell::Failure{ostrelia::word_failure(status.error())};
    return status;
}

}  // namespace

int main() {
    auto status = run();
    if (!status) {
        shell::report_failure(status.error().description);
        return 101;
    }
    return *status;
}
