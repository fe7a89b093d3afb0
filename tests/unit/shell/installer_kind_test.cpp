// The installer-kind query on marker slots, and the platform's application service that answers it.
#include "shell/installer_kind.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/app_service.h"

namespace {

using shell::InstallerKind;

// Pads the text with NULs to the exact size of a slot; a longer text would be cut.
std::string slot(std::string text) {
    text.resize(shell::PACKAGE_KIND_SLOT, '\0');
    return text;
}

struct SlotCase {
    const char* name;
    std::string slot;
    std::optional<InstallerKind> kind;
};

TEST(InstallerKind, ReadsEachMarkerTextAndNoKindForAnythingElse) {
    // A marker counts only if NULs alone follow it up to the end of a slot of the exact size.
    // Hence "debian" and "deb " are no kind, and neither is "deb" with an "x" put at index 10,
    // behind the first NULs. The bare "deb" and the slot with one extra NUL fail by their size.
    const SlotCase cases[] = {
        {"deb", slot("deb"), InstallerKind::Deb},
        {"rpm", slot("rpm"), InstallerKind::Rpm},
        {"appimage", slot("appimage"), InstallerKind::AppImage},
        {"msi", slot("msi"), InstallerKind::Msi},
        {"nsis", slot("nsis"), InstallerKind::Nsis},
        {"unstamped", std::string(shell::PACKAGE_KIND_SLOT, '_'), std::nullopt},
        {"all NUL", slot(""), std::nullopt},
        {"upper case", slot("NSIS"), std::nullopt},
        {"a kind with more after it", slot("debian"), std::nullopt},
        {"a kind with a space", slot("deb "), std::nullopt},
        {"bytes after the padding", slot("deb").replace(10, 1, "x"), std::nullopt},
        {"a full slot of text", "nsisnsisnsisnsis", std::nullopt},
        {"garbage", slot("\xff\x01rpm"), std::nullopt},
        {"a short slot", "deb", std::nullopt},
        {"a long slot", slot("deb") + '\0', std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::installer_kind_from_slot(c.slot), c.kind) << c.name;
    }
}

TEST(InstallerKind, NamesRoundTripThroughTheSlot) {
    for (auto kind : {InstallerKind::Deb, InstallerKind::Rpm, InstallerKind::AppImage,
                      InstallerKind::Msi, InstallerKind::Nsis}) {
        // Ties the two functions together: a kind whose name differed from its marker text would
        // not come back as itself.
        const auto name = shell::installer_kind_name(kind);
        EXPECT_EQ(shell::installer_kind_from_slot(slot(std::string(name))), kind) << name;
    }
}

TEST(InstallerKind, AnUnpackedBuildNamesNoKind) {
    // Without a slot to read from the caller, the query answers for the running program, here the
    // test itself.
    EXPECT_EQ(shell::installer_kind(), std::nullopt);
}

TEST(AppService, AnswersBundleTypeAndRefusesOtherCommands) {
    shell::AppService service;
    const nlohmann::json args = nlohmann::json::object();
    const std::vector<const shell::ServiceScope*> scopes;

    const auto kind = service.invoke({"bundle_type", args, scopes});
    // The command succeeds and its value is JSON null, which says that there is no kind. A refused
    // command, as below, gives no value at all.
    ASSERT_TRUE(kind);
    EXPECT_TRUE(kind->is_null());

    const auto other = service.invoke({"name", args, scopes});
    EXPECT_FALSE(other);
}

}  // namespace
