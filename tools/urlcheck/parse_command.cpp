// urlcheck parse INPUT [BASE]: the URL API's view of a parsed URL, or the failure.

#include <weburl/url.h>

#include <ostream>

#include "commands.h"

namespace urlcheck {

int run_parse(std::string_view input, std::optional<std::string_view> base, std::ostream& out) {
    // An empty BASE argument still counts as a base and gets parsed; only a missing one selects
    // the overload without a base.
    const auto url = base ? weburl::parse(input, *base) : weburl::parse(input);
    if (!url) {
        write_json_line(out, Json{{"failure", true}, {"error", url.error().description}});
        // A URL that does not parse is an answer too, so the exit status stays 0 and callers must
        // look for "failure".
        return 0;
    }
    write_json_line(out, Json{
                             {"href", url->href()},
                             {"origin", url->origin()},
                             {"protocol", url->protocol()},
                             {"username", url->username},
                             {"password", url->password},
                             {"host", url->host_port()},
                             {"hostname", url->hostname()},
                             {"port", url->port_string()},
                             {"pathname", url->pathname()},
                             {"search", url->search()},
                             {"hash", url->hash()},
                         });
    return 0;
}

}  // namespace urlcheck
