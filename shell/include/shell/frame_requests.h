#pragma once
// What a window answers when a document asks the player or the system for something other than a
// navigation: a permission, an HTTP authentication, a file chooser, a script dialog, a dropped
// address; and how long closing the window waits for the web engine. The engines' own answers
// (prompts, sign-in boxes, modal dialogs) never reach the player: a back end tells who asked, as
// far as its engine says, and carries out what these answer.

#include <chrono>
#include <optional>
#include <string_view>

#include "weburl/origin.h"

namespace shell {

// Who asked, as far as the engine tells.
enum class Asker {
    MainDocument,  // the window's main-frame document, or a frame of its origin
    OtherOrigin,   // a document of another origin (an opaque one included)
    Unknown,       // the engine does not say: answered as OtherOrigin unless a rule knows better
};

// The requesting document's origin against the main document's (none before the first one); a
// requester of none is one the engine does not name, and an opaque one is nobody's.
Asker asker_of(const std::optional<weburl::Origin>& requester_origin,
               const std::optional<weburl::Origin>& main_origin);

// The kinds of permission an engine asks about, by what they give a page.
enum class PermissionKind {
    Geolocation,
    Notifications,
    Camera,
    Microphone,
    ScreenCapture,
    ClipboardRead,
    PointerLock,
    StorageAccess,  // a frame's access to its own storage as a third party
    MediaKeySystem,
    DeviceList,  // the names of the cameras and microphones
    MediaPlugins,
    Midi,
    Sensors,
    FileSystem,
    MultipleDownloads,
    Autoplay,
    LocalFonts,
    WindowManagement,
    Other,  // any kind not named here: refused like the rest
};

enum class PermissionAnswer { Grant, Deny };

// Whether the game itself uses a kind of permission (none today).
bool game_uses(PermissionKind kind);

// Answered at once, never with a prompt: granted only to the main document (never to a frame of
// another origin, nor where the engine does not say who asked) and only for what the game uses.
PermissionAnswer answer_permission(PermissionKind kind, Asker asker);

// HTTP authentication (Basic, Digest, NTLM, a proxy's, a client certificate's) is never answered
// with credentials: the game has its own sign-in page, and a sign-in box over the game window
// would let any frame ask the player for the game's password. The load goes on without them, so
// the document gets the server's refusal (a 401 page) as the server sent it.
enum class AuthenticationAnswer { GoOnWithout };
AuthenticationAnswer answer_authentication(Asker asker);

// What a window does with a request for its own chooser or dialog.
enum class DialogAnswer {
    ShowOwn,  // the client's own, not modal: it never holds the window's close
    Refuse,   // none: the request gets the answer of a dialog the player dismissed
};

// A file chooser: only for the main document. Where the engine does not say who asked, a frame
// of another origin that the player has acted in since the main document was made may have: the
// chooser needs the player's act in the asking document, so a window without such an act knows
// that the main document (or a frame of its origin) asked.
DialogAnswer answer_file_chooser(Asker asker, bool foreign_frame_acted);

// alert, confirm and prompt: the client's own dialog for the main document, none for others.
DialogAnswer answer_script_dialog(Asker asker);
// The words of its buttons, where the back end's toolkit has none of its own.
inline constexpr char DIALOG_ACCEPT[] = "OK";
inline constexpr char DIALOG_DISMISS[] = "Annuler";

// An address that another program drops on the window. The engine navigates the main frame to
// it where the page does not take the drop itself; that navigation meets the navigation policy
// like any other, except where the engine runs the address in the page without asking anyone
// (javascript:), which never reaches the engine. A text that is no address is no navigation.
// (A dropped file is a file: address, which the navigation policy refuses.)
enum class DropAnswer { LetEngineNavigate, Refuse };
DropAnswer answer_dropped_address(std::string_view address);

// The engine's own features that a page can bring up or that speak over it: the inspector, the
// default context menu (print, save as, view source), the browser's keys (print, find, save,
// the inspector), the status bar, general and password autofill, and extra engine arguments
// taken from the environment (which could open the inspector to any program). Developer builds
// keep them; release builds none (copy and paste by their keys stay: the engines count them as
// editing keys, not as the browser's).
struct ViewFeatures {
    bool inspector = false;
    bool context_menu = false;
    bool browser_keys = false;
    bool status_bar = false;
    bool autofill = false;
    bool engine_arguments_from_environment = false;
};
ViewFeatures view_features(bool developer_build);
// Of the engine's default context menu (named by the engine's item names), release builds keep
// only the editing items of a text field: undo, redo, cut, copy, paste, select all.
bool kept_in_context_menu(bool developer_build, bool editable, std::string_view item);

// How long a window that the player closes waits for its web process to let the page go; after
// that the window ends the web process itself, so that the run ends whatever a frame runs.
inline constexpr std::chrono::milliseconds CLOSE_WAIT{300};

}  // namespace shell
