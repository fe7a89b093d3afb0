// Prints the installer kind that this executable's own marker names, or "none": the stamped copies
// of it show that the query reads what the packaging step wrote into the file.
#include <cstdio>
#include <string>

#include "shell/installer_kind.h"

int main() {
    const auto kind = shell::installer_kind();
    const std::string name = kind ? std::string(shell::installer_kind_name(*kind)) : "none";
    std::printf("%s\n", name.c_str());
    return 0;
}
