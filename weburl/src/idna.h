#pragma once
// Domain to ASCII of the WHATWG URL Standard (UTS #46 ToASCII, beStrict false).

#include <string>
#include <string_view>

#include "weburl/result.h"

namespace weburl::detail {

// `domain` is valid UTF-8, already percent-decoded. The result is lower-case ASCII; checking it
// for forbidden domain code points is the host parser's step.
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace weburl::detail
