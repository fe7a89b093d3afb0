#include "page_message.h"

namespace shell {

namespace {

Failure invalid(std::string why) {
    return Failure{"invalid page message: " + std::move(why)};
}

}  // namespace

bool nests_deeper_than(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

nlohmann::json parse_json(std::string_view text) {
    // The library's own parse() without its callback-driven builder, and without sax_parse()'s
    // readers of the binary formats, which a build without link-time optimisation keeps.
    nlohmann::json value;
    nlohmann::detail::json_sax_dom_parser<nlohmann::json> builder(value, false);
    nlohmann::detail::parser<nlohmann::json, nlohmann::detail::iterator_input_adapter<const char*>>
        parser(nlohmann::detail::input_adapter(text.data(), text.data() + text.size()), nullptr,
               false);
    // Strict: the whole text must be one value, as with parse().
    if (!parser.sax_parse(&builder, true) || builder.is_errored()) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return value;
}

Result<PageMessage> read_page_message(std::string_view text, const PageCallLimits& limits) {
    if (text.size() > limits.max_message_bytes) {
        return Failure{oversized_page_message_error(limits.max_message_bytes)};
    }
    // Checked before parsing, so that no parser or destructor ever recurses that deep.
    if (nests_deeper_than(text, limits.max_nesting)) {
        return invalid("nested deeper than " + std::to_string(limits.max_nesting) + " levels");
    }
    nlohmann::json parsed = parse_json(text);
    if (parsed.is_discarded()) return invalid("not JSON");
    if (!parsed.is_object()) return invalid("expected an object");
    auto cmd = parsed.find("cmd");
    if (cmd == parsed.end()) return invalid("`cmd` is missing");
    if (!cmd->is_string()) return invalid("`cmd` must be a string");

    PageMessage message;
    message.command = cmd->get<std::string>();
    auto args = parsed.find("args");
    if (args != parsed.end() && !args->is_null()) {
        if (!args->is_object()) return invalid("`args` must be an object");
        message.args = std::move(*args);
    }
    return message;
}

}  // namespace shell
