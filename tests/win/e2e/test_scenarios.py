"""The scenario table (tests/scenarios/scenarios.py) through the stand-in runtime's events, in one
client start: each row as the runtime reports it to the client and as the client
answers (cancelled or not, handed to the system or not)."""

import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "scenarios"))

import scenarios  # noqa: E402
import winharness  # noqa: E402

GAME = winharness.harness.GAME_HOST
GAME_URL = winharness.harness.GAME_URL
BACK_END = "windows"
TITLE = "Tolva Marvolen : Ostrelia"
# Where each kind of calling frame's document is, as the runtime names it.
# A sandboxed frame served from the game host is named by its address, as the runtime does; its
# page-call script sends no key (its origin is opaque).
FRAME_SOURCE = {"foreign frame": "https://cadre.example/", "sub-domain frame": f"https://sub.{GAME}/",
                "sandboxed frame": GAME_URL, "same-origin frame": f"https://{GAME}/cadre",
                "replaced document": f"https://{GAME}/cadre"}
# Who asks the local origin for an image (which sends no Origin): its Referer, and the main
# document the window shows then.
LOCAL_REQUESTERS = {"game page": (GAME_URL, GAME_URL),
                    "foreign frame": ("https://cadre.example/page", GAME_URL),
                    "local page": ("ostrelia://localhost/", "ostrelia://localhost/"),
                    "foreign frame in a local page": ("https://cadre.example/page",
                                                      "ostrelia://localhost/")}
# Virtual keys of the rows' keys, as the stand-in presses them (code, then modifiers).
KEYS = {"F5": ("0x74",), "ctrl+r": ("0x52", "ctrl"), "r": ("0x52",),
        "ctrl+shift+r": ("0x52", "ctrl", "shift"), "ctrl+plus": ("0xBB", "ctrl"),
        "ctrl+0": ("0x30", "ctrl"), "ctrl+minus": ("0xBD", "ctrl")}
# How the runtime ends the first navigation of a row that loads the game page.
FIRST_ANSWERS = {"closed without an answer": ("error", "9")}  # CONNECTION_ABORTED
# The failure page of a crashed page, and COREWEBVIEW2_PROCESS_FAILED_KIND / _REASON of it.
CRASH = "L'affichage du jeu s'est arrêté de façon inattendue."
RENDER_PROCESS_EXITED, CRASHED = "1", "3"
CRASH_MESSAGE = f"{scenarios.ENGINE_STOPPED}: le processus web a planté\n"


def wire(standin, call_id, command, args, keyed=True):
    """What the page-side transport posts for one call: its number, then the page's text."""
    return standin.wire(call_id, json.dumps({"cmd": command, "args": args}), keyed=keyed)


class Scenarios(winharness.WineCase):
    def launch(self):
        # Windows knows no tel: handler of its own; a machine with one hands it to its program.
        for args in ([r"HKLM\Software\Classes\tel\shell\open\command", "/ve", "/d",
                      'winebrowser "%1"', "/f"],
                     [r"HKLM\Software\Classes\tel", "/v", "URL Protocol", "/d", "", "/f"]):
            done = self.wine.run(["reg", "add", *args], self.env())
            self.assertEqual(done.returncode, 0, done.stderr)
        shown = self.shown = self.display((1280, 900))
        self.standin = self.install_standin()
        self.client = self.start_exe(self.install_client(), shown, self.standin)
        self.assertIsNotNone(self.standin.wait_for("content-loading", timeout=60, uri=GAME_URL),
                             self.output_of(self.client))
        self.frames = 0

    def back_to_game(self):
        count = len([r for r in self.standin.records("content-loading") if r["uri"] == GAME_URL])
        self.standin.send("navigate", GAME_URL)
        self.assertIsNotNone(self.standin.wait_for("content-loading", uri=GAME_URL,
                                                   count=count + 1))

    def expect_opened(self, target, outcome):
        if outcome == scenarios.OPENED:
            self.opened.append(target)
            self.profile.wait_opened(len(self.opened), timeout=20)
        self.assertEqual(self.profile.opened(), self.opened)

    def navigation(self, verb, target, outcome):
        self.standin.send(verb, target)
        record = self.standin.wait_for("navigation-starting", uri=target, cause="page")
        self.assertIsNotNone(record, f"{verb} {target}: no navigation")
        self.assertEqual(record["cancelled"], outcome not in (scenarios.SHOWN, scenarios.LEFT),
                         record)
        self.expect_opened(target, outcome)
        self.back_to_game()

    def frame_created(self, name):
        self.standin.send("frame-create", name)
        self.frames += 1
        self.assertIsNotNone(self.standin.wait_for("frame-created", frame=self.frames))
        return self.frames

    def frame(self, row, target, outcome):
        if row.page == "clicked foreign frame":
            # The frame tells of the player's act before it navigates itself.
            frame = self.frame_created("clique")
            self.standin.send("frame-message", str(frame), "https://cadre.example/",
                              json.dumps({"id": 0, "acted": True, "doc": "cadre"}))
        count = len([r for r in self.standin.records("frame-navigation-starting")
                     if r["uri"] == target])
        self.standin.send("frame-navigate", target)
        record = self.standin.wait_for("frame-navigation-starting", uri=target, count=count + 1)
        self.assertIsNotNone(record, target)
        self.assertEqual(record["cancelled"], outcome == scenarios.NOT_FRAMED, record)
        self.expect_opened(target, outcome)

    def navigate_top(self, row, target):
        """A frame of another origin navigates the main frame: named by its referrer where the
        request has one (mailto: has none); a clicked frame has told of the player's act."""
        if row.page == "clicked foreign frame":
            self.frame_created("clique")
            self.standin.send("frame-message", str(self.frames), "https://cadre.example/",
                              json.dumps({"id": 0, "acted": True, "doc": "cadre"}))
        # An earlier row may have asked for the same target (about:blank by the game page).
        before = len([r for r in self.standin.records("navigation-starting")
                      if r["uri"] == target and r["cause"] == "page"])
        if target.startswith("mailto:"):
            self.standin.send("navigate", target)
        else:
            self.standin.send("navigate-from", "https://cadre.example/page", target)
        record = self.standin.wait_for("navigation-starting", uri=target, cause="page",
                                       count=before + 1)
        self.assertIsNotNone(record, target)
        self.assertEqual(record["cancelled"], row.outcome != scenarios.SHOWN, record)
        self.expect_opened(target, row.outcome)
        self.back_to_game()

    def new_window(self, row, target):
        source = GAME_URL if row.page == "game page" else "https://cadre.example/page"
        before = len(self.standin.records("navigate"))
        if row.page == "sandboxed frame":
            # Its document says it is there without the window's key, then asks; the runtime
            # names it by its frame and its address at the game host.
            frame = self.frame_created("bac-a-sable")
            self.standin.send("frame-message", str(frame), GAME_URL,
                              self.standin.hello("isole", keyed=False))
            self.standin.send("frame-new-window", str(frame), GAME_URL, target)
        else:
            self.standin.send("new-window", source, target)
        record = self.standin.wait_for("new-window", uri=target)
        self.assertIsNotNone(record, target)
        self.assertTrue(record["handled"], record)
        self.assertFalse(record["new_window_given"], "never a second window")
        shown_here = [r["uri"] for r in self.standin.records("navigate")[before:]]
        self.assertEqual(shown_here, [target] if row.outcome == scenarios.SHOWN else [])
        self.expect_opened(target, row.outcome)
        if shown_here:
            self.back_to_game()

    def call(self, number, row):
        call_id = 100 + number
        args = {"code": scenarios.ALLOWED_CALL_CODE if row.outcome == scenarios.CALL_ALLOWED
                else 3}
        if row.page == "replaced document":
            return self.call_replaced(call_id, row, args)
        if row.page == "failure page":
            self.show_failure_page("closed without an answer")
        if row.page in ("game page", "failure page"):
            frame = 0
            self.standin.send("message", GAME_URL, wire(self.standin, call_id, row.target, args))
        else:
            frame = self.frame_created(row.page.replace(" ", "-"))
            self.standin.send("frame-message", str(frame), FRAME_SOURCE[row.page],
                              wire(self.standin, call_id, row.target, args,
                                   keyed=row.page != "sandboxed frame"))
        if row.outcome == scenarios.RUN_ENDS:
            self.assertEqual(self.wait_exit(self.client, 30), 3, self.output_of(self.client))
            return
        expected = (scenarios.ARGS_REFUSED if row.outcome == scenarios.CALL_ALLOWED
                    else scenarios.refusal(row.target))
        self.assertEqual(self.reply(frame, call_id), {"ok": False, "error": expected})
        if row.page == "failure page":
            self.standin.send("answer", "ok")
            self.back_to_game()

    def call_replaced(self, call_id, row, args):
        """The first document's call arrives once the second has said it is there: its answer
        goes nowhere; the second's own call is answered in it."""
        frame = self.frame_created("remplace")
        source = FRAME_SOURCE[row.page]
        self.standin.send("frame-message", str(frame), source, self.standin.hello("premier"))
        self.standin.send("frame-load", str(frame))
        self.standin.send("frame-message", str(frame), source, self.standin.hello("second"))
        self.standin.send("frame-message", str(frame), source,
                          self.standin.wire(call_id, json.dumps({"cmd": row.target, "args": args}),
                                            doc="premier"))
        self.standin.send("frame-message", str(frame), source,
                          self.standin.wire(call_id + 1, json.dumps({"cmd": row.target,
                                                                     "args": args}), doc="second"))
        self.assertEqual(self.reply(frame, call_id + 1),
                         {"ok": False, "error": scenarios.refusal(row.target)})
        posted = [json.loads(p["json"]) for p in self.standin.records("post")]
        self.assertEqual([e["doc"] for e in posted if e.get("id") in (call_id, call_id + 1)],
                         ["second"], "an answer reached the document that replaced the caller")

    def reply(self, frame, call_id):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            for post in self.standin.records("post"):
                envelope = json.loads(post["json"])
                if post["frame"] == frame and envelope.get("id") == call_id:
                    return json.loads(envelope["reply"])
            time.sleep(0.05)
        self.fail(f"no reply to call {call_id} in frame {frame}")

    def key(self, row):
        reloads = len(self.standin.records("reload"))
        count = len(self.standin.records("key"))
        zooms = len(self.standin.records("zoom"))
        self.standin.send("key", *KEYS[row.target])
        record = self.standin.wait_for("key", count=count + 1)
        self.assertIsNotNone(record, row.target)
        zoom = scenarios.zoom_of(row.outcome)
        self.assertEqual(record["handled"], row.outcome == scenarios.RELOADED or zoom is not None,
                         record)
        self.assertEqual(len(self.standin.records("reload")),
                         reloads + (row.outcome == scenarios.RELOADED))
        if zoom is not None:
            self.assertEqual([r["value"] for r in self.standin.records("zoom")[zooms:]], [zoom])

    def show_failure_page(self, how):
        self.standin.send("answer", *FIRST_ANSWERS[how])
        shown = len(self.standin.records("navigate-to-string"))
        self.standin.send("navigate", GAME_URL)
        record = self.standin.wait_for("navigate-to-string", count=shown + 1)
        self.assertIsNotNone(record, self.output_of(self.client))
        return record

    def failure_page(self, row):
        record = self.show_failure_page(row.target)
        # The page's own retry after its delay; the runtime leaves it to the page.
        self.assertIn(f'<meta http-equiv="refresh" content="2;url={GAME_URL}">',
                      record["markup"])
        self.standin.send("answer", "ok")
        self.back_to_game()

    def request_local(self, row, target):
        referrer, document = LOCAL_REQUESTERS[row.page]
        if document != GAME_URL:
            shown = sum(r["uri"] == document for r in self.standin.records("content-loading"))
            self.standin.send("commit", document)
            self.assertIsNotNone(self.standin.wait_for("content-loading", uri=document,
                                                       count=shown + 1))
        count = sum(r["uri"] == target for r in self.standin.records("resource"))
        self.standin.send("resource", "GET", target, f"Referer={referrer}")
        record = self.standin.wait_for("resource", uri=target, count=count + 1)
        self.assertIsNotNone(record, target)
        self.assertEqual(record["status"], 200 if row.outcome == scenarios.SERVED else 403, record)
        if document != GAME_URL:
            self.back_to_game()

    def download(self, target):
        self.standin.send("download", target)
        self.assertTrue(self.standin.wait_for("download", uri=target)["cancelled"])

    def asker(self, row):
        return FRAME_SOURCE.get(row.page, GAME_URL)

    # COREWEBVIEW2_SCRIPT_DIALOG_KIND and _PERMISSION_KIND by the rows' names; the denied state.
    DIALOG_KINDS = {"alert": 0, "confirm": 1, "prompt": 2, "beforeunload": 3}
    PERMISSION_KINDS = {"geolocation": 3, "notifications": 4, "clipboard-read": 6}
    DENY = 2

    def dialog(self, row):
        uri = self.asker(row)
        count = len(self.standin.records("script-dialog"))
        completed = len(self.standin.records("script-dialog-completed"))
        self.standin.send("script-dialog", str(self.DIALOG_KINDS[row.target]), uri, "Bienvenue")
        record = self.standin.wait_for("script-dialog", count=count + 1)
        self.assertIsNotNone(record, row.name)
        # Accepted at once only where the page asks whether it may be left.
        self.assertEqual(record["accepted"], row.outcome == scenarios.LEFT_UNASKED, record)
        if row.outcome != scenarios.OWN_DIALOG:
            return
        # The client's own dialog, titled as the window, answered with its key.
        windows = self.shown.wait_window(name=TITLE, count=2)
        self.assertEqual(len(windows), 2, self.output_of(self.client))
        dialog = max(windows)  # made after the window
        self.shown.key(dialog, "Return")
        self.assertIsNotNone(self.standin.wait_for("script-dialog-completed", count=completed + 1))

    def permission(self, row):
        count = len(self.standin.records("permission"))
        self.standin.send("permission", str(self.PERMISSION_KINDS[row.target]), self.asker(row))
        record = self.standin.wait_for("permission", count=count + 1)
        self.assertIsNotNone(record, row.name)
        self.assertEqual((record["state"], record["saves_in_profile"]), (self.DENY, False))

    def authenticate(self, row):
        count = len(self.standin.records("basic-auth"))
        self.standin.send("basic-auth", self.asker(row))
        record = self.standin.wait_for("basic-auth", count=count + 1)
        self.assertIsNotNone(record, row.name)
        self.assertTrue(record["cancelled"], record)

    def web_process_ends(self, row):
        pages = len(self.standin.records("navigate-to-string"))
        self.standin.send("process-failed", RENDER_PROCESS_EXITED, CRASHED)
        if row.outcome == scenarios.CRASH_ENDS:
            self.assertEqual(self.wait_exit(self.client, 30), 101, self.output_of(self.client))
            self.assertEqual(self.messages(self.client), CRASH_MESSAGE)
            self.assertEqual(len(self.standin.records("navigate-to-string")), pages,
                             "a failure page before the end")
            return
        record = self.standin.wait_for("navigate-to-string", count=pages + 1)
        self.assertIsNotNone(record, self.output_of(self.client))
        self.assertIn(CRASH, record["markup"])
        self.assertNotIn('http-equiv="refresh"', record["markup"])  # on the player's request only
        self.assertIn(f'id="retry" href="{GAME_URL}"', record["markup"])
        self.standin.send("answer", "ok")
        self.back_to_game()  # "Réessayer"

    def check_sentinel(self):
        """Nothing was handed to the system but the rows' own: the sentinel, which is, comes
        after them all."""
        with self.subTest(row="sentinel"):
            self.navigation("navigate", scenarios.SENTINEL_TARGET, scenarios.OPENED)

    def run_row(self, number, row):
        target = row.address(GAME)
        if row.action == "navigate":
            self.navigation("navigate", target, row.outcome)
        elif row.action == "redirect":
            self.navigation("redirect", target, row.outcome)
        elif row.action == "frame":
            self.frame(row, target, row.outcome)
        elif row.action == "navigate top":
            self.navigate_top(row, target)
        elif row.action == "open window":
            self.new_window(row, target)
        elif row.action == "download":
            self.download(target)
        elif row.action == "call":
            self.call(number, row)
        elif row.action == "key":
            self.key(row)
        elif row.action == "load":
            self.failure_page(row)
        elif row.action == "web process ends":
            self.web_process_ends(row)
        elif row.action == "request local":
            self.request_local(row, target)
        elif row.action == "dialog":
            self.dialog(row)
        elif row.action == "permission":
            self.permission(row)
        elif row.action == "authenticate":
            self.authenticate(row)
        else:
            self.fail(f"no way to run {row.action!r} here")

    def test_every_row(self):
        # The runtime's events put the window back on the game page after each row: one start,
        # and one more after each group that ends the run, which run last.
        rows = [row for row in scenarios.ROWS if BACK_END not in row.not_on]
        ending = [row.group for row in rows if scenarios.ends_the_run(row)]
        rows.sort(key=lambda row: ending.index(row.group) + 1 if row.group in ending else 0)
        self.opened = []
        self.launch()
        for number, row in enumerate(rows):
            if number and scenarios.ends_the_run(rows[number - 1]):
                os.remove(self.standin.log_path)  # the new start's records only
                self.launch()
            if scenarios.ends_the_run(row):
                self.check_sentinel()
                self.assertTrue(self.client.running(), self.output_of(self.client))
            with self.subTest(row=row.name):
                self.run_row(number, row)
        if not scenarios.ends_the_run(rows[-1]):
            self.check_sentinel()


if __name__ == "__main__":
    winharness.main()
