/*
 * Hands URLs and paths to the system's handlers, either for native callers or for page commands. A
 * page command comes in through invoke, which picks a handler by command name; that handler reads
 * its arguments, tests each target against the call's scopes and only then calls the host. The
 * host pointer stored by initialize is shared by the methods that open or reveal, so initialize
 * must run before them. A successful command answers with JSON null.
 */
#include "shell/opener_service.h"

#include "command_args.h"
#include "shell/system_text.h"

namespace shell {

// The form must cover the whole text, and a `*` stands for any run of characters, the empty run
// and slashes included.
bool wildcard_matches(std::string_view form, std::string_view text) {
    // Greedy match with one backtrack point: linear in practice, never exponential.
    std::size_t f = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        // Tested before the literal case, so a `*` in the form stays a wildcard even where the
        // text holds a `*` too.
        if (f < form.size() && form[f] == '*') {
            star = f++;
            resume = t;
        } else if (f < form.size() && form[f] == text[t]) {
            ++f;
            ++t;
        } else if (star != std::string_view::npos) {
            // Let the last `*` take one more character and retry. With form `*ab` and text `aab`,
            // `b` fails against the second `a`, so matching resumes from index 1 and succeeds.
            f = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (f < form.size() && form[f] == '*') ++f;
    return f == form.size();
}

namespace {

bool entry_matches(const nlohmann::json& entry, std::string_view field, std::string_view value) {
    // An entry of another shape, or one without this field as a string, matches nothing, in deny
    // lists and allow lists alike.
    if (!entry.is_object()) return false;
    auto it = entry.find(field);
    if (it == entry.end() || !it->is_string()) return false;
    return wildcard_matches(it->get_ref<const std::string&>(), value);
}

bool any_matches(const std::vector<nlohmann::json>& entries, std::string_view field,
                 std::string_view value) {
    for (const auto& entry : entries) {
        if (entry_matches(entry, field, value)) return true;
    }
    return false;
}

std::string not_allowed(std::string_view command, std::string_view field, std::string_view value) {
    std::string text = "command `";
    text.append(command).append("`: the ").append(field).append(" `").append(value);
    text.append("` is not allowed by the scope");
    return text;
}

}  // namespace

// A deny match in any scope wins, even over an allow found earlier, so the loop can't return at
// the first allow. With no scopes or no match the answer is false.
bool opener_scope_allows(const std::vector<const ServiceScope*>& scopes, std::string_view field,
                         std::string_view value) {
    bool allowed = false;
    for (const ServiceScope* scope : scopes) {
        if (scope == nullptr) continue;
        if (any_matches(scope->deny, field, value)) return false;
        allowed = allowed || any_matches(scope->allow, field, value);
    }
    return allowed;
}

Result<> OpenerService::initialize(ServiceHost& host) {
    host_ = &host;
    return {};
}

std::vector<std::string> OpenerService::page_scripts() const {
    if (!options_.intercept_link_clicks) return {};
    return {std::string(LINK_INTERCEPT_SCRIPT)};
}

// This native route consults no scope; only the page commands do.
Result<> OpenerService::open_url(std::string_view url, std::optional<std::string_view> with) {
    if (host_ == nullptr) return Failure{"the opener service is not initialized"};
    return host_->open_with_system(url_for_system_handler(url), with);
}

CommandResult OpenerService::invoke(const CommandCall& call) {
    if (host_ == nullptr) return Failure{"the opener service is not initialized"};
    if (call.command == "open_url") return open_command(call, "url");
    if (call.command == "open_path") return open_command(call, "path");
    if (call.command == "reveal_item_in_dir") return reveal_command(call);
    return Failure{args::unknown_command(key(), call.command)};
}

// open_url and open_path: the target under `field`, an optional program `with`.
CommandResult OpenerService::open_command(const CommandCall& call, std::string_view field) {
    auto target = args::required_string(call.args, call.command, field);
    if (!target) return target.error();
    auto with = args::optional_string(call.args, call.command, "with");
    if (!with) return with.error();
    // The scope sees the target as the page wrote it, before url_for_system_handler escapes
    // anything.
    if (!opener_scope_allows(call.scopes, field, *target)) {
        return Failure{not_allowed(call.command, field, *target)};
    }
    std::string handed = *target;
    if (field == "url") {
        handed = url_for_system_handler(handed);
    } else if (auto never = why_path_never_opened(handed)) {
        return Failure{"command `" + std::string(call.command) + "`: the path `" + handed + "` " +
                       *never};
    }
    if (auto opened = host_->open_with_system(handed, *with); !opened) return opened.error();
    return nlohmann::json();
}

CommandResult OpenerService::reveal_command(const CommandCall& call) {
    auto paths = args::required_string_list(call.args, call.command, "paths");
    if (!paths) return paths.error();
    // Every path is checked before the host is called, so one refused path means none is revealed.
    for (const auto& path : *paths) {
        if (!opener_scope_allows(call.scopes, "path", path)) {
            return Failure{not_allowed(call.command, "path", path)};
        }
    }
    if (auto revealed = host_->reveal_in_file_manager(*paths); !revealed) return revealed.error();
    return nlohmann::json();
}

}  // namespace shell
