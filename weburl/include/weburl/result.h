#pragma once
// weburl reports with the one result type that the platform and the client share. Nothing in
// weburl throws to its caller.

#include "base/result.h"

namespace weburl {

using base::Failure;
using base::Result;

}  // namespace weburl
