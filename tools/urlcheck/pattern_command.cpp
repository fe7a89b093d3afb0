// urlcheck pattern: JSON lines of URLPattern constructor and exec arguments, one answer line each.

#include <weburl/url_pattern.h>

#include <array>
#include <istream>
#include <ostream>

#include "commands.h"

namespace urlcheck {
namespace {

// Thrown by the helpers below when a line is valid JSON of the wrong shape. It does not derive
// from std::exception, so evaluate_pattern_line needs a handler of its own for it.
struct BadLine {
    std::string message;
};

using Field = std::optional<std::string> weburl::UrlPatternInit::*;
struct NamedField {
    const char* name;
    Field field;
};
// Pairs each JSON key with the member it fills, so to_input needs no branch per component. The
// count is fixed: a new entry needs it raised, and a count above the entries would leave a null
// name for to_input to look up.
constexpr std::array<NamedField, 9> kInitFields = {{
    {"protocol", &weburl::UrlPatternInit::protocol},
    {"username", &weburl::UrlPatternInit::username},
    {"password", &weburl::UrlPatternInit::password},
    {"hostname", &weburl::UrlPatternInit::hostname},
    {"port", &weburl::UrlPatternInit::port},
    {"pathname", &weburl::UrlPatternInit::pathname},
    {"search", &weburl::UrlPatternInit::search},
    {"hash", &weburl::UrlPatternInit::hash},
    {"baseURL", &weburl::UrlPatternInit::base_url},
}};

// Keys outside kInitFields are ignored. A component that is absent keeps no value, which differs
// from an empty string, and a null component is rejected.
weburl::UrlPatternInput to_input(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (!value.is_object())
        throw BadLine{"an input must be a string or a dictionary of components"};
    weburl::UrlPatternInit init;
    for (const auto& [name, field] : kInitFields) {
        const auto it = value.find(name);
        if (it == value.end()) continue;
        if (!it->is_string())
            throw BadLine{std::string("the component \"") + name + "\" must be a string"};
        init.*field = it->get<std::string>();
    }
    return init;
}

// Callers check that the value is an object first. Without the key the default of false stands.
weburl::UrlPatternOptions to_options(const Json& value) {
    weburl::UrlPatternOptions options;
    const auto it = value.find("ignoreCase");
    if (it != value.end()) {
        if (!it->is_boolean()) throw BadLine{"ignoreCase must be true or false"};
        options.ignore_case = it->get<bool>();
    }
    return options;
}

const Json* argument(const Json& list, std::size_t i) {
    return i < list.size() && !list[i].is_null() ? &list[i] : nullptr;
}

std::optional<std::string> base_argument(const Json* value) {
    if (!value) return std::nullopt;
    if (!value->is_string()) throw BadLine{"a base URL must be a string"};
    return value->get<std::string>();
}

Json components(const weburl::UrlPattern& p) {
    return Json{{"protocol", p.protocol()}, {"username", p.username()}, {"password", p.password()},
                {"hostname", p.hostname()}, {"port", p.port()},         {"pathname", p.pathname()},
                {"search", p.search()},     {"hash", p.hash()}};
}

// An unmatched group becomes null, which keeps it apart from a group that matched the empty
// string. Starting from an object makes a component without groups print {} rather than null.
Json component_result(const weburl::UrlPatternComponentResult& r) {
    Json groups = Json::object();
    for (const auto& [name, value] : r.groups) groups[name] = value ? Json(*value) : Json(nullptr);
    return Json{{"input", r.input}, {"groups", groups}};
}

Json match_result(const weburl::UrlPatternResult& r) {
    return Json{
        {"protocol", component_result(r.protocol)}, {"username", component_result(r.username)},
        {"password", component_result(r.password)}, {"hostname", component_result(r.hostname)},
        {"port", component_result(r.port)},         {"pathname", component_result(r.pathname)},
        {"search", component_result(r.search)},     {"hash", component_result(r.hash)}};
}

// new URLPattern(input, baseURL, options) or new URLPattern(input, options).
weburl::Result<weburl::UrlPattern> construct(const Json& args) {
    if (!args.is_array()) throw BadLine{"\"pattern\" must be an array of constructor arguments"};
    const Json* first = argument(args, 0);
    // With no first argument the pattern is built from an empty dictionary.
    const weburl::UrlPatternInput input = first ? to_input(*first) : weburl::UrlPatternInit{};
    std::optional<std::string> base;
    weburl::UrlPatternOptions options;
    if (const Json* second = argument(args, 1)) {
        // The type of the second argument picks the constructor form: in ["/a", {"ignoreCase":
        // true}] it is the options and a third argument is not read, while a string there is the
        // base and the options may follow.
        if (second->is_object()) {
            options = to_options(*second);
        } else {
            base = base_argument(second);
            if (const Json* third = argument(args, 2)) {
                if (!third->is_object()) throw BadLine{"the options must be a dictionary"};
                options = to_options(*third);
            }
        }
    }
    return weburl::UrlPattern::create(
        input, base ? std::optional<std::string_view>(*base) : std::nullopt, options);
}

// Construction comes first, so a pattern that fails is reported before "inputs" is looked at.
Json evaluate(const Json& line) {
    if (!line.is_object()) throw BadLine{"a line must be a JSON object"};
    const auto pattern_args = line.find("pattern");
    if (pattern_args == line.end()) throw BadLine{"the line has no \"pattern\""};
    auto pattern = construct(*pattern_args);
    if (!pattern) return Json{{"error", pattern.error().description}};
    // The match starts as null and stays so both when the line has no inputs and when the input
    // does not match.
    Json answer{{"components", components(*pattern)}, {"match", nullptr}};
    const auto inputs = line.find("inputs");
    if (inputs == line.end()) return answer;
    if (!inputs->is_array()) throw BadLine{"\"inputs\" must be an array of exec arguments"};
    const Json* first = argument(*inputs, 0);
    const weburl::UrlPatternInput input = first ? to_input(*first) : weburl::UrlPatternInit{};
    const auto base = base_argument(argument(*inputs, 1));
    const auto result =
        pattern->exec(input, base ? std::optional<std::string_view>(*base) : std::nullopt);
    // A failed exec replaces the whole answer, so the components are dropped. A mere non-match is
    // no failure: the result then holds an empty optional, hence the second test and the double
    // dereference below.
    if (!result) return Json{{"error", result.error().description}};
    if (*result) answer["match"] = match_result(**result);
    return answer;
}

}  // namespace

Json evaluate_pattern_line(std::string_view line) {
    // Both malformed JSON and wrong shapes become an error answer here, so one bad line does not
    // end the run.
    try {
        return evaluate(Json::parse(line));
    } catch (const BadLine& e) {
        return Json{{"error", e.message}};
    } catch (const Json::exception& e) {
        return Json{{"error", std::string("malformed line: ") + e.what()}};
    }
}

int run_pattern(std::istream& in, std::ostream& out) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines get no answer, so the answers pair in order with the non-blank lines only.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        write_json_line(out, evaluate_pattern_line(line));
        // Flushing per line lets a program on the other end of a pipe read each answer before it
        // sends the next line.
        out.flush();
    }
    return 0;
}

}  // namespace urlcheck
