/*
 * Lets a page end or restart the program through the host that initialize stored, so initialize
 * must come before invoke. The exit command validates its code first, and a bad code leaves the
 * program running.
 */
#include "shell/process_service.h"

#include <cstdint>
#include <limits>

#include "command_args.h"

namespace shell {

namespace {

constexpr std::string_view RANGE_ERROR = "expected an integer between -2147483648 and 2147483647";

}  // namespace

// Accepts only integers that fit an int. A missing or null code gets its own message; strings,
// fractions and values such as 1.0 fall through to the range error.
Result<int> exit_code_argument(const nlohmann::json& args) {
    const auto fail = [](std::string_view why) {
        return Result<int>(Failure{args::invalid("exit", "code", why)});
    };
    if (!args.is_object()) return fail(RANGE_ERROR);
    auto it = args.find("code");
    if (it == args.end() || it->is_null()) return fail("an integer is required");
    // nlohmann keeps integers that fit in int64 as signed, larger positive ones as unsigned, and
    // anything written with a fraction or an exponent as a float.
    if (it->is_number_unsigned()) {
        // The unsigned case must come first, because is_number_integer() is also true for unsigned
        // values. Read as int64, 18446744073709551615 would turn into -1 and pass the range check.
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return fail(RANGE_ERROR);
        }
        return static_cast<int>(value);
    }
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            return fail(RANGE_ERROR);
        }
        return static_cast<int>(value);
    }
    return fail(RANGE_ERROR);
}

Result<> ProcessService::initialize(ServiceHost& host) {
    host_ = &host;
    return {};
}

CommandResult ProcessService::invoke(const CommandCall& call) {
    if (host_ == nullptr) return Failure{"the process service is not initialized"};
    if (call.command == "exit") {
        auto code = exit_code_argument(call.args);
        if (!code) return code.error();
        host_->exit(*code);
        return nlohmann::json();
    }
    if (call.command == "restart") {
        // Exit only once the restart has succeeded; on failure this instance keeps running and the
        // page gets the error.
        if (auto restarted = host_->restart(); !restarted) return restarted.error();
        host_->exit(0);  // the new instance runs: this one ends
        return nlohmann::json();
    }
    return Failure{args::unknown_command(key(), call.command)};
}

}  // namespace shell
