/*
 * Dumps compactly and escapes line breaks inside strings, so each value stays one line.
 */
#include <ostream>

#include "commands.h"

namespace urlcheck {

void write_json_line(std::ostream& out, const Json& value) {
    out << value.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace urlcheck
