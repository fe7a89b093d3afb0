#pragma once
// The platform's results are the one result type that weburl and the client share.

#include "base/result.h"

namespace shell {

using base::Failure;
using base::FailureKind;
using base::Result;

}  // namespace shell
