#pragma once
// Byte-level view of the percent-encode sets, for the parser's per-code-point appends.

#include <string>

#include "weburl/url.h"

namespace weburl::detail {

// Whether the ASCII byte `c` is in `set`; bytes of non-ASCII code points are in every set.
bool in_encode_set(unsigned char c, EncodeSet set);

// Appends `c` to `out`, as "%XX" when it is in `set`.
void append_encoded(std::string& out, unsigned char c, EncodeSet set);

}  // namespace weburl::detail
