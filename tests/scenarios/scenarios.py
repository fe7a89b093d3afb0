"""The behaviour every back end must show, written once: a page or frame kind, an action, the
outcome. The Linux runner (tests/e2e/client/test_scenarios.py, the real engine under Xvfb) and the
Windows runner (tests/win/e2e/test_scenarios.py, the stand-in runtime under wine) each run every
row; a row one of them cannot run names it in `not_on` with the reason. A new rule shared by both
back ends is done when its row passes on both.

Rows of one group run in one client start, in the order written (a row that leaves the game page
for good comes last in its group). Addresses use "{game}" for the game host.
"""

from dataclasses import dataclass, field

# Outcomes of a navigation.
SHOWN = "shown in the window"
LEFT = "shown without a request"        # about:blank: the window leaves the page, nothing loads
PUT_BACK = "the game page comes back"   # refused where the engine asks first, else put back
OPENED = "handed to the system"         # the page stays; the desktop's handler gets the address
REFUSED = "refused"                     # the page stays; nothing is requested, nothing is opened
IN_FRAME = "loaded in its frame"        # nothing reaches the system
NOT_FRAMED = "not loaded in the frame"
# Outcomes of other requests.
DENIED = "denied"                       # the engine's default never reaches the player
CALL_REFUSED = "call refused"           # the promise rejects with refusal(command)
# The list lets the caller through: sent with a code the command refuses, the promise rejects
# with the command's own words (ARGS_REFUSED), which no refused caller ever gets.
CALL_ALLOWED = "reaches the command"
NOT_TO_NEW = "answered in no other document"  # the replacing document gets only its own answers
RUN_ENDS = "the run ends with the code"  # exit(3): the client ends with status 3
RELOADED = "page reloaded"              # the window's key, before the page gets it
PAGE_KEY = "left to the page"           # not a key of the window's
FAILURE_PAGE = "failure page, retried"  # the client's own page, which tries again after 2 s
OWN_DIALOG = "the client's own dialog"  # titled as the window, never modal
QUIET = "answered as a blocked one"     # no dialog: alert undefined, confirm false, prompt null
NO_CREDENTIALS = "never answered with credentials"  # no sign-in box: the server's 401 page shows
LEFT_UNASKED = "left without asking the player"  # a page that asks whether it may be left
OWN_CHOOSER = "the client's own file chooser"  # titled as the window, not modal
NO_CHOOSER = "no file chooser"                 # the field hears "cancel", as if dismissed
SERVED = "served"                       # the local origin answers with its asset
CRASH_PAGE = "failure page, retried by the player"  # no automatic retry; its link loads the game
CRASH_ENDS = "the run ends with 101 and the client's message"

# What the command answers a call with the code CALL_ALLOWED rows send.
ALLOWED_CALL_CODE = 1.5
ARGS_REFUSED = ("invalid args `code` for command `exit`: expected an integer between "
                "-2147483648 and 2147483647")
# The client's message when the web engine keeps ending.
ENGINE_STOPPED = "le moteur web s'est arrêté"

NO_WINDOWS_PRINT = ("WebView2 reports no page's print() that the client could cancel (release "
                    "builds take the print key away)")
NO_WINDOWS_CHOOSER = ("WebView2 reports no file chooser: the runtime's own opens on the player's "
                      "click in a file field, whichever frame has it")
NO_WINDOWS_DROP = ("WebView2 reports no drop: a dropped link is a navigation of the main frame "
                   "(NavigationStarting, the main-frame rows) and it runs no javascript: address "
                   "dropped on it; the stand-in runtime has no drag and drop")
NO_WINDOWS_NESTED_FRAME = (
    "WebView2 gives a frame inside a frame no channel of its own: the page-call script refuses "
    "its calls in the page ('this frame cannot reach the client: it is inside another frame'), "
    "before anything reaches the client, and the stand-in runs no page script")
NO_LINUX_LOCAL_PAGE = ("the game window never shows a document of the local origin (its main "
                       "frame refuses it); the launcher view's own test serves one")


def zoomed(factor):
    """The outcome of a zoom key: the page's zoom factor after it."""
    return f"page zoom {factor:g}"


def zoom_of(outcome):
    """The factor of a zoomed() outcome, none for any other."""
    return float(outcome.split()[-1]) if outcome.startswith("page zoom ") else None


def ends_the_run(row):
    return row.outcome in (RUN_ENDS, CRASH_ENDS)


def refusal(command):
    """The rejection text of a command the access-control list refuses its caller."""
    return f"{command} not allowed: the access-control list does not allow it"


@dataclass(frozen=True)
class Row:
    group: str
    page: str     # who acts: "game page", "foreign frame", ...
    action: str   # "navigate", "redirect", "open window", "frame", "download", ...
    target: str
    outcome: str
    not_on: dict = field(default_factory=dict)  # back end → why it cannot run the row

    def address(self, game):
        return self.target.replace("{game}", game)

    @property
    def name(self):
        return f"{self.group}: {self.page} {self.action} {self.target} → {self.outcome}"


# A row no table row follows: the system opens it, so once it is opened every earlier wrong
# hand-off of the same client start would have been seen. Each runner acts it out after the last
# row of a start that leaves its driver in place. A web address, which names the game page as its
# requester: a clicked foreign frame of an earlier row could have asked for a mail address.
SENTINEL_TARGET = "https://autre.example/sentinelle"


def rows(group):
    return [row for row in ROWS if row.group == group]


def groups():
    seen = []
    for row in ROWS:
        if row.group not in seen:
            seen.append(row.group)
    return seen


ROWS = [
    # The main frame: the game host over https is shown, other web, mail and telephone addresses
    # go to the system, anything else is refused; the page stays where it does not leave.
    Row("main frame", "game page", "navigate", "https://{game}/autre/page?q=2#haut", SHOWN),
    Row("main frame", "game page", "navigate", "https://{game}:8443/port/chemin?x=1", SHOWN),
    Row("main frame", "game page", "navigate", "https://sub.{game}/page?q=1#f", OPENED),
    Row("main frame", "game page", "navigate", "https://{game}.evil.example/piege", OPENED),
    Row("main frame", "game page", "navigate", "https://autre.example/chemin?a=b", OPENED),
    Row("main frame", "game page", "navigate", "mailto:joueur@example.com?subject=Salut", OPENED),
    Row("main frame", "game page", "navigate", "tel:+33123456789", OPENED),
    Row("main frame", "game page", "navigate", "http://{game}/en-clair", REFUSED),
    Row("main frame", "game page", "navigate", "file:///etc/hostname", REFUSED),
    Row("main frame", "game page", "navigate", "data:text/html,<p>x</p>", REFUSED),
    Row("main frame", "game page", "navigate", "ostrelia-jeu://partie/42", REFUSED),
    Row("main frame", "game page", "navigate", "ostrelia://localhost/", REFUSED),
    Row("main frame", "game page", "navigate", "about:blank#x", REFUSED),
    Row("main frame", "game page", "navigate", "about:blank", LEFT),

    # Server redirects of an allowed navigation meet the same rules before their request leaves.
    Row("redirect", "game page", "redirect", "https://{game}/cible-interne", SHOWN),
    Row("redirect", "game page", "redirect", "https://autre.example/cible", OPENED),
    Row("redirect", "game page", "redirect", "http://{game}/en-clair", REFUSED),
    # A redirect to what the system opens gets the answer a link there gets.
    Row("redirect", "game page", "redirect", "mailto:joueur@example.com", OPENED, not_on={
        "linux": "the engine refuses a main-frame redirect to anything but the web below every "
                 "hook (the window then puts its page back)"}),

    # Inline frames load web documents as their page asks and never reach the system.
    Row("frames", "game page", "frame", "https://autre.example/cadre", IN_FRAME),
    Row("frames", "game page", "frame", "https://sub.{game}/cadre", IN_FRAME),
    Row("frames", "game page", "frame", "mailto:cadre@example.com?subject=iframe", NOT_FRAMED),
    Row("frames", "game page", "frame", "tel:+33123456789", NOT_FRAMED),
    Row("frames", "game page", "frame", "ms-settings:privacy", NOT_FRAMED),
    Row("frames", "game page", "frame", "file:///etc/hostname", NOT_FRAMED),
    Row("frames", "game page", "frame", "ostrelia-jeu://partie/42", NOT_FRAMED),
    Row("frames", "game page", "frame", "data:text/html,<p>cadre</p>", IN_FRAME),
    Row("frames", "game page", "frame", "about:blank", IN_FRAME),
    Row("frames", "game page", "frame", "ostrelia://localhost/", NOT_FRAMED, not_on={
        "linux": "the engine refuses it below every hook (a display-isolated scheme) and tells "
                 "the page nothing a test can read apart from a frame that stays empty"}),
    # A frame navigating itself meets the same rules, with or without the player's act in it.
    Row("frames", "foreign frame", "frame", "https://autre.example/cadre?de=cadre", IN_FRAME),
    Row("frames", "foreign frame", "frame", "mailto:cadre@example.com", NOT_FRAMED),
    Row("frames", "foreign frame", "frame", "tel:+33123456789", NOT_FRAMED),
    Row("frames", "foreign frame", "frame", "ms-settings:privacy", NOT_FRAMED),
    Row("frames", "foreign frame", "frame", "file:///etc/hostname", NOT_FRAMED),
    Row("frames", "clicked foreign frame", "frame", "https://autre.example/cadre?de=clic",
        IN_FRAME),
    Row("frames", "clicked foreign frame", "frame", "mailto:cadre@example.com", NOT_FRAMED),
    Row("frames", "clicked foreign frame", "frame", "tel:+33123456789", NOT_FRAMED),
    Row("frames", "clicked foreign frame", "frame", "ms-settings:privacy", NOT_FRAMED),
    Row("frames", "clicked foreign frame", "frame", "file:///etc/hostname", NOT_FRAMED),

    # A page never opens a second window: from a document of the game page's origin the target
    # meets the rules and is shown in this window; from any other it is refused.
    Row("new window", "game page", "open window", "https://autre.example/fenetre", OPENED),
    Row("new window", "game page", "open window", "http://{game}/fenetre", REFUSED),
    Row("new window", "foreign frame", "open window", "https://{game}/popup2", REFUSED),
    # A sandboxed document is of no origin, even at the game host's address.
    Row("new window", "sandboxed frame", "open window", "https://autre.example/par-le-cadre",
        REFUSED),
    Row("new window", "game page", "open window", "https://{game}/popup", SHOWN),

    # No page writes or replaces a file of the player.
    Row("download", "game page", "download", "https://{game}/fichier.zip", DENIED),

    # Page calls, by who calls: the game page may end the run and nothing else; frames of
    # another origin, sandboxed frames and commands of no service get the list's refusal.
    Row("page calls", "game page", "call", "plugin:process|restart", CALL_REFUSED),
    Row("page calls", "game page", "call", "plugin:foo|bar", CALL_REFUSED),
    Row("page calls", "foreign frame", "call", "plugin:process|exit", CALL_REFUSED),
    Row("page calls", "sub-domain frame", "call", "plugin:process|exit", CALL_REFUSED),
    Row("page calls", "sandboxed frame", "call", "plugin:process|exit", CALL_REFUSED),
    Row("page calls", "same-origin frame", "call", "plugin:process|exit", CALL_ALLOWED),
    Row("page calls", "nested game frame", "call", "plugin:process|exit", CALL_ALLOWED,
        not_on={"windows": NO_WINDOWS_NESTED_FRAME}),
    Row("page calls", "foreign frame in a game frame", "call", "plugin:process|exit",
        CALL_REFUSED, not_on={"windows": NO_WINDOWS_NESTED_FRAME}),
    # A frame's document calls, then another document takes its place before the answer.
    Row("page calls", "replaced document", "call", "plugin:foo|bar", NOT_TO_NEW),
    # The failure page stands in for the game page but speaks for no address.
    Row("page calls", "failure page", "call", "plugin:process|exit", CALL_REFUSED, not_on={
        "linux": "the failure page runs its own script only: nothing a test drives can call "
                 "from it in the real engine"}),
    Row("page calls", "game page", "call", "plugin:process|exit", RUN_ENDS),

    # The window's own keys come before the page's.
    Row("keys", "game page", "key", "F5", RELOADED),
    Row("keys", "game page", "key", "ctrl+r", RELOADED),
    Row("keys", "game page", "key", "r", PAGE_KEY),
    Row("keys", "game page", "key", "ctrl+shift+r", RELOADED),
    Row("keys", "game page", "key", "ctrl+plus", zoomed(1.1)),
    Row("keys", "game page", "key", "ctrl+0", zoomed(1.0)),
    Row("keys", "game page", "key", "ctrl+minus", zoomed(0.9)),

    # A frame of another origin may navigate the main frame only once the player acted in it,
    # and then only within the main document's origin: never to the system, never elsewhere.
    Row("foreign frame acts", "foreign frame", "navigate top", "https://autre.example/ailleurs",
        REFUSED),
    Row("foreign frame acts", "clicked foreign frame", "navigate top",
        "https://autre.example/ailleurs", REFUSED),
    Row("foreign frame acts", "clicked foreign frame", "navigate top",
        "mailto:cadre@example.com", REFUSED),
    Row("foreign frame acts", "clicked foreign frame", "navigate top", "about:blank", PUT_BACK),
    Row("foreign frame acts", "clicked foreign frame", "navigate top",
        "https://{game}/autre/page", SHOWN),

    # The local origin answers only its own documents.
    Row("local origin", "game page", "request local", "ostrelia://localhost/icon.svg", DENIED),
    Row("local origin", "foreign frame", "request local", "ostrelia://localhost/icon.svg",
        DENIED),
    Row("local origin", "local page", "request local", "ostrelia://localhost/icon.svg", SERVED,
        not_on={"linux": NO_LINUX_LOCAL_PAGE}),
    Row("local origin", "foreign frame in a local page", "request local",
        "ostrelia://localhost/icon.svg", DENIED, not_on={"linux": NO_LINUX_LOCAL_PAGE}),

    # Dialogs: the game page's in the client's own dialog, none for frames of another origin, no
    # print for anyone.
    Row("dialogs", "foreign frame", "dialog", "alert", QUIET),
    Row("dialogs", "foreign frame", "dialog", "confirm", QUIET),
    Row("dialogs", "foreign frame", "dialog", "prompt", QUIET),
    Row("dialogs", "game page", "dialog", "print", QUIET, not_on={"windows": NO_WINDOWS_PRINT}),
    Row("dialogs", "game page", "dialog", "alert", OWN_DIALOG),
    Row("dialogs", "game page", "dialog", "beforeunload", LEFT_UNASKED),

    # Permissions: answered at once, never with a prompt, nothing kept; the game uses none.
    Row("permissions", "game page", "permission", "geolocation", DENIED),
    Row("permissions", "game page", "permission", "notifications", DENIED),
    Row("permissions", "foreign frame", "permission", "notifications", DENIED),
    Row("permissions", "foreign frame", "permission", "geolocation", DENIED),
    Row("permissions", "game page", "permission", "clipboard-read", DENIED),
    Row("permissions", "foreign frame", "permission", "clipboard-read", DENIED),

    # HTTP authentication: no sign-in box, the game host's own challenge included.
    Row("authentication", "foreign frame", "authenticate", "basic", NO_CREDENTIALS),
    Row("authentication", "game page", "authenticate", "basic", NO_CREDENTIALS),

    # File choosers: the game page's in the client's own chooser; a frame of another origin, the
    # player's click in it included, gets none (a frame asks for one only on the player's act).
    Row("file chooser", "game page", "choose file", "input type=file", OWN_CHOOSER,
        not_on={"windows": NO_WINDOWS_CHOOSER}),
    Row("file chooser", "clicked foreign frame", "choose file", "input type=file", NO_CHOOSER,
        not_on={"windows": NO_WINDOWS_CHOOSER}),

    # An address another program drops on the window: what the engine would run in the page never
    # reaches it (a dropped web address after it, handed to the system, is the sentinel).
    Row("drop", "another program", "drop", "javascript:report({name:'ran'})", REFUSED,
        not_on={"windows": NO_WINDOWS_DROP}),

    # A game page that cannot be shown: the client's own page in its place, which tries again.
    Row("failure page", "game page", "load", "closed without an answer", FAILURE_PAGE),

    # The page's web process ends: the failure page, until the third end within a minute, which
    # ends the run.
    Row("web process", "game page", "web process ends", "once", CRASH_PAGE),
    Row("web process", "game page", "web process ends", "twice within a minute", CRASH_PAGE),
    Row("web process", "game page", "web process ends", "a third time within a minute",
        CRASH_ENDS),
]
