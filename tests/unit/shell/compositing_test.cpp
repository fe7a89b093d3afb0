// Which GL drivers count as software only: the engine's compositing is left off for them.
#include "shell/compositing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shell::composite_pages;
using shell::software_gl_only;

constexpr char DRI[] = "/usr/lib/x86_64-linux-gnu/dri/";
constexpr char LIB[] = "/lib/x86_64-linux-gnu/";

TEST(SoftwareGlOnly, MesaSoftwareDriversAloneAreSoftware) {
    struct Case {
        std::vector<std::string> libraries;
        bool software;
    };
    // Software needs a software driver in the list and no hardware driver beside it: swrast alone
    // is true, swrast with radeonsi or an NVIDIA library is false. The last row holds the driver's
    // name inside a longer file name, which must not match.
    const Case cases[] = {
        {{}, false},  // no GL driver loaded: nothing known
        {{std::string(LIB) + "libEGL.so.1", std::string(LIB) + "libGLX.so.0"}, false},
        {{std::string(DRI) + "swrast_dri.so", std::string(LIB) + "libLLVM-15.so.1"}, true},
        {{std::string(DRI) + "kms_swrast_dri.so"}, true},
        {{std::string(DRI) + "iris_dri.so"}, false},
        {{std::string(DRI) + "swrast_dri.so", std::string(DRI) + "radeonsi_dri.so"}, false},
        {{std::string(LIB) + "libGLX_nvidia.so.0"}, false},
        {{std::string(DRI) + "swrast_dri.so", std::string(LIB) + "libEGL_nvidia.so.0"}, false},
        {{"/opt/other/libswrast_dri.so.bak"}, false},
    };
    for (const auto& c : cases) {
        std::string shown;
        // The rows have no names, so the joined paths identify a failing one.
        for (const auto& path : c.libraries) shown += path + " ";
        EXPECT_EQ(software_gl_only(c.libraries), c.software) << shown;
        // Compositing is the exact opposite, so an empty list, where nothing is known, leaves it
        // on.
        EXPECT_EQ(composite_pages(c.libraries), !c.software) << shown;
    }
}

}  // namespace
