#pragma once
// The shared libraries loaded in this process, as the dynamic loader found them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::gtk {

// Their absolute paths, in load order.
std::vector<std::string> loaded_libraries();

// The path of the loaded library whose file name starts with `prefix`, if one is loaded.
std::optional<std::string> loaded_library(std::string_view prefix);

}  // namespace shell::gtk
