#pragma once
// The installer-kind query: which kind of package this executable was packed into, as the
// packaging step wrote it into the packaging-kind marker of the packed copy.

#include <cstddef>
#include <optional>
#include <string_view>

namespace shell {

enum class InstallerKind { Deb, Rpm, AppImage, Msi, Nsis };

// The marker is this prefix followed by a slot of PACKAGE_KIND_SLOT bytes. A packaging step finds
// the prefix (once) in its copy of the executable and writes a kind name into the slot, padded
// with NUL bytes; an executable that no step touched keeps a slot that names no kind.
inline constexpr std::string_view PACKAGE_KIND_PREFIX = "tolva-ostrelia/package-kind:";
inline constexpr std::size_t PACKAGE_KIND_SLOT = 16;

// "deb", "rpm", "appimage", "msi", "nsis": the names a packaging step writes.
std::string_view installer_kind_name(InstallerKind kind);

// The kind a slot names: exactly a kind name followed by NUL bytes only; no kind otherwise
// (the unstamped slot, garbage, a name of another case, or a slot of another length).
std::optional<InstallerKind> installer_kind_from_slot(std::string_view slot);

// This executable's kind, read from its own marker.
std::optional<InstallerKind> installer_kind();

}  // namespace shell
