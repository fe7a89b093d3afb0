#pragma once
// Whether the web engine composites pages on the GPU, from the GL drivers the back end found
// loaded. On a software renderer that compositing costs more than it brings: the first paint
// comes later, the web process takes more memory and animations run slower than when the engine
// paints without it (README, performance notes).

#include <string>
#include <vector>

namespace shell {

// Whether the GL drivers among `libraries` (paths of the loaded shared libraries) draw in
// software only: Mesa's software drivers (llvmpipe, softpipe) and no GPU driver beside them.
bool software_gl_only(const std::vector<std::string>& libraries);

// Compositing stays on, except on a software renderer alone.
inline bool composite_pages(const std::vector<std::string>& libraries) {
    return !software_gl_only(libraries);
}

}  // namespace shell
