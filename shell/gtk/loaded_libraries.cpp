#include "loaded_libraries.h"

#include <link.h>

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

}  // namespace shell::gtk
