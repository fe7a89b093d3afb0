/*
 * Finds out which package kind is written into the program's own marker. The slot behind the
 * marker's prefix is copied out and matched against the known names; an unstamped slot of
 * underscores matches none and gives nullopt.
 */
#include "shell/installer_kind.h"

#include <array>
#include <string>

namespace shell {

namespace {

// The marker itself. Volatile so that the compiler reads the bytes the file holds instead of
// folding the unstamped text into the code that reads it.
volatile const char MARKER[] = "tolva-ostrelia/package-kind:________________";
// The extra 1 is the literal's closing zero. Only lengths are compared here, not the prefix text.
static_assert(sizeof(MARKER) == PACKAGE_KIND_PREFIX.size() + PACKAGE_KIND_SLOT + 1);

struct Named {
    InstallerKind kind;
    std::string_view name;
};
constexpr std::array<Named, 5> KINDS{{{InstallerKind::Deb, "deb"},
                                      {InstallerKind::Rpm, "rpm"},
                                      {InstallerKind::AppImage, "appimage"},
                                      {InstallerKind::Msi, "msi"},
                                      {InstallerKind::Nsis, "nsis"}}};

}  // namespace

std::string_view installer_kind_name(InstallerKind kind) {
    for (const auto& known : KINDS) {
        if (known.kind == kind) return known.name;
    }
    return {};
}

std::optional<InstallerKind> installer_kind_from_slot(std::string_view slot) {
    if (slot.size() != PACKAGE_KIND_SLOT) return std::nullopt;
    const auto end = slot.find('\0');
    const std::string_view name = slot.substr(0, end);
    // After the first zero byte only zeros may follow, so "deb" with stray bytes behind its zero
    // is refused.
    if (end != std::string_view::npos &&
        slot.find_first_not_of('\0', end) != std::string_view::npos) {
        return std::nullopt;
    }
    for (const auto& known : KINDS) {
        if (known.name == name) return known.kind;
    }
    return std::nullopt;
}

std::optional<InstallerKind> installer_kind() {
    // Copied byte by byte, because a string_view cannot refer to volatile characters.
    std::string slot(PACKAGE_KIND_SLOT, '\0');
    for (std::size_t i = 0; i < PACKAGE_KIND_SLOT; ++i) {
        slot[i] = MARKER[PACKAGE_KIND_PREFIX.size() + i];
    }
    return installer_kind_from_slot(slot);
}

}  // namespace shell
