"""The navigation policy as the player meets it: which targets the window shows, which go to the
desktop's default handler (whole URL, query included) and which are refused without a word;
read from the server log, the handler's record and the pages' own reports. Redirects and pages
that try to open windows meet the same policy, before any request leaves; inline frames load as
the page asks and never make the system open anything."""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import desktop, pages, Response  # noqa: E402
from harness.server import redirect  # noqa: E402

GAME = harness.GAME_HOST
ALLOW, OPEN, REFUSE, LEAVE = "shown", "opened by the system", "refused", "left for about:blank"

ARRIVED = pages.page(head_script="report(Object.assign({name: 'arrived'}, markerState()));")
DATA_PAGE = ("data:text/html,<script>fetch('https://" + GAME +
             "/report?name=data-loaded')</script>")

# (target, outcome, for ALLOW: (host, port, path) of the request the window makes)
CASES = (
    (f"https://{GAME}/autre/page?q=2#haut", ALLOW, (GAME, 443, "/autre/page?q=2")),
    (f"https://{GAME}:8443/port/chemin?x=1", ALLOW, (GAME, 8443, "/port/chemin?x=1")),
    (f"https://joueur:secret@{GAME}/identifiants", ALLOW, (GAME, 443, "/identifiants")),
    ("https://OSTRELIA.Tolva.FR/majuscules", ALLOW, (GAME, 443, "/majuscules")),
    (f"https://sub.{GAME}/page?q=1#f", OPEN, None),
    (f"https://{GAME}.evil.example/piege", OPEN, None),
    ("https://autre.example/chemin?a=b", OPEN, None),
    ("mailto:joueur@example.com?subject=Salut&body=Bonjour%20Ostrelia", OPEN, None),
    ("tel:+33123456789?appel=direct", OPEN, None),
    (f"http://{GAME}/en-clair", REFUSE, None),
    ("about:blank", LEAVE, None),
    ("about:blank#x", REFUSE, None),
    ("about:blank?x", REFUSE, None),
    ("file:///etc/hostname", REFUSE, None),
    (DATA_PAGE, REFUSE, None),
    ("ostrelia-jeu://partie/42", REFUSE, None),
)

# Server-side redirects of an allowed navigation: (path on the game host, Location, outcome).
REDIRECTS = (
    ("/vers-interne", f"https://{GAME}/cible-interne", ALLOW),
    ("/vers-autre", "https://autre.example/cible", OPEN),
    ("/vers-http", f"http://{GAME}/en-clair", REFUSE),
)


STAY_S = 1.5
SENTINEL = "mailto:temoin@example.com"


def navigating_page(target, how="location"):
    """A game page that goes to `target` once loaded, then reports 'stayed' if it is still there
    1.5 s later, and 'left' when it is unloaded."""
    literal = json.dumps(target).replace("</", "<\\/")  # safe inside an inline script
    go = {"location": f"location.href = {literal};", "open": f"window.open({literal});"}[how]
    return pages.page(
        head_script=("window.addEventListener('pagehide', function () {"
                     " navigator.sendBeacon('/report?name=left'); });"
                     f"function go() {{ {go} }}"
                     "function later() { setTimeout(function () {"
                     " report({name: 'stayed', href: location.href}); }, "
                     f"{STAY_S * 1000:.0f}); }}"),
        body=('<button id="go" onclick="go(); later()" style="position:fixed;inset:0;'
              'width:100%;height:100%">aller</button>' if how == "open" else ""),
        onload_script=("report({name: 'ready'});" if how == "open" else
                       "setTimeout(function () { go(); later(); }, 200);"))


class NavigationPolicy(harness.E2ETestCase):
    def launch(self, page, routes=(), handled=desktop.DEFAULT_HANDLED):
        self.server.reset()
        self.profile = self.new_profile(handled)
        self.serve_game(page)
        for key, response in routes:
            self.server.route(key, response)
        for path in ("/autre/page", "/port/chemin", "/identifiants", "/majuscules",
                     "/cible-interne", "/popup"):
            self.server.route((GAME, path), Response(body=ARRIVED))
        for host in ("autre.example", f"sub.{GAME}", f"{GAME}.evil.example"):
            self.server.route((host, "/"), Response(body=ARRIVED))
        shown = self.display()
        return shown, self.start_client(shown)

    def check_outcome(self, target, outcome, expected_request, client):
        log = self.output_of(client)
        if outcome == ALLOW:
            self.assertIsNotNone(self.server.wait_for_report(name="arrived", timeout=10), log)
            host, port, path = expected_request
            self.assertTrue(self.server.requests(host=host, port=port, path=path),
                            f"{target} requested as {expected_request}" + log)
            self.assertEqual(self.profile.opened(), [])
            return
        if outcome == LEAVE:
            self.assertIsNotNone(self.server.wait_for_report(name="left", timeout=10), log)
            # Nothing follows a page that stays left: its report is awaited past its time.
            self.assertIsNone(self.server.wait_for_report(name="stayed", timeout=STAY_S + 0.5),
                              "still on the game page")
            self.assertEqual(self.profile.opened(), [])
            return
        expected_opened = [target] if outcome == OPEN else []
        self.assertEqual(self.profile.wait_opened(len(expected_opened), timeout=5),
                         expected_opened)
        stayed = self.server.wait_for_report(name="stayed", timeout=8)
        self.assertEqual(self.server.reports(name="data-loaded"), [])
        self.assertEqual([r["url"] for r in self.server.requests()
                          if (r["host"], r["scheme"]) != (GAME, "https")], [],
                         "no request reaches a host the policy refuses or hands on")
        self.assertIsNotNone(stayed, "the game page stays" + log)
        self.assertTrue(stayed["href"].startswith(f"https://{GAME}/"), stayed)
        self.assertEqual(self.server.reports(name="left"), [])
        self.assertEqual(self.profile.opened(), expected_opened)

    def test_rules(self):
        for target, outcome, expected_request in CASES:
            with self.subTest(target=target, outcome=outcome):
                shown, client = self.launch(navigating_page(target))
                self.check_outcome(target, outcome, expected_request, client)
                self.assertTrue(client.running(), "the client runs on" + self.output_of(client))
                self._stop_all()

    def test_tel_without_a_handler_does_nothing(self):
        handled = tuple(k for k in desktop.DEFAULT_HANDLED if k != "x-scheme-handler/tel")
        shown, client = self.launch(navigating_page("tel:+33123456789"), handled=handled)
        self.assertIsNotNone(self.server.wait_for_report(name="stayed", timeout=30),
                             "the game page stays" + self.output_of(client))
        self.assertEqual(self.profile.opened(), [])
        self.assertTrue(client.running())
        self.assertEqual(self.own_messages(client), [], "no message")

    def test_redirects(self):
        for path, location, outcome in REDIRECTS:
            with self.subTest(path=path, outcome=outcome):
                shown, client = self.launch(navigating_page(path),
                                            [((GAME, path), redirect(location))])
                self.check_outcome(location, outcome, (GAME, 443, "/cible-interne"), client)
                self._stop_all()

    def test_pages_opening_windows(self):
        for target, outcome in ((f"https://{GAME}/popup", None),
                                ("https://autre.example/fenetre", OPEN),
                                (f"http://{GAME}/fenetre", REFUSE)):
            with self.subTest(target=target):
                shown, client = self.launch(navigating_page(target, how="open"))
                self.assertIsNotNone(self.server.wait_for_report(name="ready", timeout=30),
                                     self.output_of(client))
                window = shown.wait_window(pid=client.pid)[0]
                shown.click(window, 300, 300)
                # window.open() returns once the client decided: the page's next report, or the
                # page it was sent to, comes after a second window would have been made.
                self.assertIsNotNone(self.server.wait_for_report(
                    match=lambda r: r["name"] in ("stayed", "arrived")), self.output_of(client))
                self.assertEqual(len(shown.windows(pid=client.pid)), 1, "never a second window")
                if outcome is OPEN:
                    self.assertEqual(self.profile.wait_opened(1), [target])
                if outcome is not None:
                    self.assertEqual(self.server.requests(match=lambda r: r["host"] != GAME or
                                                          r["scheme"] != "https"), [])
                self._stop_all()

    def test_frames_load_and_never_reach_the_handler(self):
        frame_that_leaves = pages.page(head_script=(
            "report({name: 'frame-ready', href: location.href});"
            "setTimeout(function () { location.href = 'https://autre.example/suite'; }, 100);"
            "setTimeout(function () { location.href = 'mailto:cadre@example.com'; }, 600);"))
        frames = "".join(f'<iframe src="{src}"></iframe>' for src in (
            "https://autre.example/cadre", f"https://sub.{GAME}/cadre",
            "mailto:cadre@example.com?subject=iframe", "tel:+33100000000",
            f"https://{GAME}/cadre-qui-part"))
        # The game page's own hand-off afterwards is the sentinel for the frames' ones.
        game_page = pages.page(body=frames, onload_script=(
            "setTimeout(function () { report({name: 'stayed', href: location.href});"
            f" location.href = {json.dumps(SENTINEL)}; }}, 2500);"))
        shown, client = self.launch(game_page, [
            (("autre.example", "/cadre"),
             Response(body=pages.page(head_script="report({name: 'frame-autre'});"))),
            ((f"sub.{GAME}", "/cadre"),
             Response(body=pages.page(head_script="report({name: 'frame-sub'});"))),
            ((GAME, "/cadre-qui-part"), Response(body=frame_that_leaves)),
            (("autre.example", "/suite"),
             Response(body=pages.page(head_script="report({name: 'frame-suite'});"))),
        ])
        log = self.output_of(client)
        self.assertIsNotNone(self.server.wait_for_report(name="stayed", timeout=30), log)
        for name in ("frame-autre", "frame-sub", "frame-suite"):
            self.assertIsNotNone(self.server.wait_for_report(name=name, timeout=5),
                                 f"{name}: frames load as the page asks" + log)
        self.assertEqual(self.profile.wait_opened(1), [SENTINEL],
                         "a frame made the system open something")


if __name__ == "__main__":
    harness.main()
