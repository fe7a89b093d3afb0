#pragma once
// A window icon from the context's pixels, for executables that carry no icon resource.

#include <windows.h>

#include "shell/context.h"

namespace shell::win {

// A new icon (the caller destroys it), or null when the pixels do not make one.
HICON icon_from_rgba(const WindowIcon& icon);

}  // namespace shell::win
