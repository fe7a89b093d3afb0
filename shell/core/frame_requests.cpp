// The window's answers to what a document asks beyond a navigation.
#include "shell/frame_requests.h"

#include <array>
#include <string>

#include "weburl/url.h"

namespace shell {

namespace {

// What the game uses. A kind added here is granted to the main document alone, and only where
// the engine names the asking document (see README, "Hostile pages").
constexpr std::array<PermissionKind, 0> GAME_PERMISSIONS{};

}  // namespace

// MainDocument means the main document's origin, so a frame of that same origin counts as well. A
// known requester without a known main origin is OtherOrigin.
Asker asker_of(const std::optional<weburl::Origin>& requester_origin,
               const std::optional<weburl::Origin>& main_origin) {
    if (!requester_origin) return Asker::Unknown;
    if (!main_origin || !requester_origin->same_origin(*main_origin)) return Asker::OtherOrigin;
    return Asker::MainDocument;
}

// While GAME_PERMISSIONS is empty the loop has nothing to visit, so answer_permission denies every
// kind to every asker.
bool game_uses(PermissionKind kind) {
    for (PermissionKind used : GAME_PERMISSIONS) {
        if (used == kind) return true;
    }
    return false;
}

PermissionAnswer answer_permission(PermissionKind kind, Asker asker) {
    return asker == Asker::MainDocument && game_uses(kind) ? PermissionAnswer::Grant
                                                           : PermissionAnswer::Deny;
}

AuthenticationAnswer answer_authentication(Asker) {
    return AuthenticationAnswer::GoOnWithout;
}

DialogAnswer answer_file_chooser(Asker asker, bool foreign_frame_acted) {
    switch (asker) {
        case Asker::MainDocument:
            return DialogAnswer::ShowOwn;
        // An unnamed asker gets the dialog only as long as no foreign frame has acted, since after
        // that the request may be that frame's.
        case Asker::Unknown:
            return foreign_frame_acted ? DialogAnswer::Refuse : DialogAnswer::ShowOwn;
        case Asker::OtherOrigin:
            break;
    }
    return DialogAnswer::Refuse;
}

// Stricter than the file chooser: an unknown asker is refused whatever happened before.
DialogAnswer answer_script_dialog(Asker asker) {
    return asker == Asker::MainDocument ? DialogAnswer::ShowOwn : DialogAnswer::Refuse;
}

ViewFeatures view_features(bool developer_build) {
    if (!developer_build) return ViewFeatures{};
    // The values are set by position, so a change to the order of ViewFeatures changes what each
    // one means here.
    return ViewFeatures{true, true, true, true, true, true};
}

bool kept_in_context_menu(bool developer_build, bool editable, std::string_view item) {
    static constexpr std::array<std::string_view, 6> EDITING{"undo", "redo",  "cut",
                                                             "copy", "paste", "selectAll"};
    if (developer_build) return true;
    if (!editable) return false;
    for (std::string_view kept : EDITING) {
        // Names are compared exactly, so "selectall" would not be kept.
        if (kept == item) return true;
    }
    return false;
}

DropAnswer answer_dropped_address(std::string_view address) {
    auto url = weburl::parse(address);
    // Only a parsed javascript: address is refused; one that does not parse is left to the engine.
    if (url && url->scheme == "javascript") return DropAnswer::Refuse;
    return DropAnswer::LetEngineNavigate;
}

}  // namespace shell
