#include "shell/process_service.h"

#include <cstdint>
#include <limits>

#include "command_args.h"

namespace shell {

namespace {

constexpr std::string_view RANGE_ERROR = "expected an integer between -2147483648 and 2147483647";

}  // namespace

ExitCode exit_code_argument(const nlohmann::json& args) {
    const auto fail = [](std::string_view why) {
        return ExitCode{std::nullopt, args::invalid("exit", "code", why)};
    };
    if (!args.is_object()) return fail(RANGE_ERROR);
    auto it = args.find("code");
    if (it == args.end() || it->is_null()) return fail("an integer is required");
    // nlohmann keeps integers that fit in int64 as signed, larger positive ones as unsigned, and
    // anything written with a fraction or an exponent as a float.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return fail(RANGE_ERROR);
        }
        return {static_cast<int>(value), {}};
    }
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            return fail(RANGE_ERROR);
        }
        return {static_cast<int>(value), {}};
    }
    return fail(RANGE_ERROR);
}

std::optional<std::string> ProcessService::initialize(ServiceHost& host) {
    host_ = &host;
    return std::nullopt;
}

CommandOutcome ProcessService::invoke(const CommandCall& call) {
    if (host_ == nullptr) return CommandOutcome::failure("the process service is not initialized");
    if (call.command == "exit") {
        ExitCode code = exit_code_argument(call.args);
        if (!code.code) return CommandOutcome::failure(std::move(code.error));
        host_->exit(*code.code);
        return CommandOutcome::success();
    }
    if (call.command == "restart") {
        if (auto error = host_->restart()) return CommandOutcome::failure(std::move(*error));
        return CommandOutcome::success();
    }
    return CommandOutcome::failure(args::unknown_command(key(), call.command));
}

}  // namespace shell
