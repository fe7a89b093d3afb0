// urlcheck glob PATTERN LABEL: whether the label glob matches.

#include <weburl/glob.h>

#include <ostream>

#include "commands.h"

namespace urlcheck {

int run_glob(std::string_view pattern, std::string_view label, std::ostream& out,
             std::ostream& err) {
    const auto glob = weburl::Glob::create(pattern);
    if (!glob) {
        err << "urlcheck: " << glob.error().description << '\n';
        return 1;
    }
    out << (glob->matches(label) ? "true" : "false") << '\n';
    return 0;
}

}  // namespace urlcheck
