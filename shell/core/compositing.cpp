#include "shell/compositing.h"

#include <string_view>

namespace shell {

namespace {

std::string_view file_name(std::string_view path) {
    return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

// Mesa loads one DRI driver per GPU, named after it (iris_dri.so, radeonsi_dri.so, ...);
// swrast_dri.so and kms_swrast_dri.so are its software renderers. NVIDIA's own driver comes as
// libGLX_nvidia / libEGL_nvidia.
bool software_gl_only(const std::vector<std::string>& libraries) {
    bool software = false;
    for (const auto& path : libraries) {
        const std::string_view file = file_name(path);
        if (file == "swrast_dri.so" || file == "kms_swrast_dri.so") {
            software = true;
        } else if (file.ends_with("_dri.so") || file.starts_with("libGLX_nvidia") ||
                   file.starts_with("libEGL_nvidia")) {
            return false;
        }
    }
    return software;
}

}  // namespace shell
