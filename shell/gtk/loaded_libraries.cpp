#include "loaded_libraries.h"

#include <link.h>

#include <algorithm>

namespace shell::gtk {

namespace {

int add_library(dl_phdr_info* info, size_t, void* data) {
    const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
    // The executable and the vDSO have no path; a relative one would be read from elsewhere.
    if (!path.empty() && path.front() == '/') {
        static_cast<std::vector<std::string>*>(data)->emplace_back(path);
    }
    return 0;
}

std::string_view file_name(std::string_view path) {
    return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

std::vector<std::string> loaded_libraries() {
    std::vector<std::string> libraries;
    dl_iterate_phdr(add_library, &libraries);
    return libraries;
}

std::optional<std::string> loaded_library(std::string_view prefix) {
    for (auto& path : loaded_libraries()) {
        if (file_name(path).starts_with(prefix)) return std::move(path);
    }
    return std::nullopt;
}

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

}  // namespace shell::gtk
