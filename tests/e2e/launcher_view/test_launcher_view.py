"""The launcher page at the local origin, in WebKitGTK, through the test-only launcher view.

The view (--client) serves the client's real asset table with its real policy at the local
origin and answers commands on standard input (see launcher_view.cpp). The game server is the
sandbox's test server; "no game server" is an ip rule that refuses connections to its port.
"""

import json
import os
import queue
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import GAME_HOST, GAME_URL, Response, pages  # noqa: E402
from harness.case import options  # noqa: E402

LOCAL_ROOT = "ostrelia://localhost/"
PROBING = "Connexion à la République…"
OPENING = "Ouverture de la salle de situation…"
UNREACHABLE = "Le serveur est momentanément inaccessible."


def _ip(*args):
    subprocess.run(["ip", *args], check=True, capture_output=True)


class GameServerDown:
    """Refuses TCP connections to 127.0.0.1:443 while active, as if no server listened there."""

    RULE = ("pref", "10", "to", "127.0.0.1", "ipproto", "tcp", "dport", "443", "prohibit")

    def __init__(self):
        self.active = False
        # The local table must come after our rule, or it answers for 127.0.0.1 first.
        _ip("rule", "del", "pref", "0", "lookup", "local")
        _ip("rule", "add", "pref", "100", "lookup", "local")

    def down(self):
        if not self.active:
            _ip("rule", "add", *self.RULE)
            self.active = True

    def up(self):
        if self.active:
            _ip("rule", "del", "pref", "10")
            self.active = False

    def close(self):
        self.up()
        _ip("rule", "add", "pref", "0", "lookup", "local")
        _ip("rule", "del", "pref", "100", "lookup", "local")


class LauncherView:
    """The test-only view, driven line by line."""

    def __init__(self, test, shown_on, *args):
        self.stderr_path = os.path.join(test.folder, "launcher_view.stderr")
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(
                [options.client, *args], env=test.env(shown_on), stdin=subprocess.PIPE,
                stdout=subprocess.PIPE, stderr=err, text=True, encoding="utf-8",
                start_new_session=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        ready = self._next(30)
        test.assertEqual(ready, {"ready": True}, self.stderr())

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def _next(self, timeout=20):
        line = self.lines.get(timeout=timeout)
        if line is None:
            raise AssertionError("the launcher view ended:\n" + self.stderr())
        return json.loads(line)

    def ask(self, command, timeout=20):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self._next(timeout)

    def state(self):
        return self.ask("state")

    def wait_state(self, predicate, timeout=20):
        deadline = time.monotonic() + timeout
        state = None
        while time.monotonic() < deadline:
            state = self.state()
            if predicate(state):
                return state
            time.sleep(0.05)
        raise AssertionError(f"state not reached in {timeout} s; last: {state}")

    def screenshot(self, name):
        path = os.path.join(options.artifacts, name + ".png")
        answer = self.ask("screenshot " + path)
        if not answer.get("ok"):
            raise AssertionError(f"screenshot failed: {answer}")
        return path

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")[-3000:]

    def close(self):
        if self.process.poll() is None:
            try:
                self.ask("quit", timeout=5)
            except Exception:
                pass
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdin.close()
        self.process.stdout.close()


def messages(transitions):
    """The successive status texts of the launcher page, repeats folded."""
    out = []
    for t in transitions:
        if t["href"] != LOCAL_ROOT:
            continue
        if not out or out[-1] != t["message"]:
            out.append(t["message"])
    return out


class LauncherPageTest(harness.E2ETestCase):
    def setUp(self):
        super().setUp()
        self.network = GameServerDown()
        self.addCleanup(self.network.close)
        self.shown = self.display(size=(900, 700))

    def view(self, *args):
        view = LauncherView(self, self.shown, *args)
        self.addCleanup(view.close)
        return view

    def game_requests(self):
        return self.server.requests(host=GAME_HOST, bare_path="/launcher.php")

    def test_unreachable_then_retry_then_hand_over(self):
        self.network.down()
        view = self.view("--hold-handover")
        state = view.wait_state(lambda s: s.get("panelClass") == "error")
        self.assertEqual(state["message"], UNREACHABLE)
        self.assertTrue(state["retryShown"])
        self.assertEqual(state["bodyDisplay"], "grid", "the page is styled")
        self.assertEqual(messages(view.ask("transitions")), [PROBING, UNREACHABLE])
        self.assertEqual(state["uri"], LOCAL_ROOT)
        view.screenshot("launcher-unreachable")

        # The server comes up slowly: a retry shows the probing state until it answers.
        self.network.up()
        self.serve_game(Response(body=pages.page("<p>jeu</p>"), delay=4))
        view.ask("click-retry")
        state = view.wait_state(lambda s: s.get("panelClass") == "")
        self.assertEqual(state["message"], PROBING)
        self.assertFalse(state["retryShown"], "the button hides at once")
        view.screenshot("launcher-probing")

        state = view.wait_state(lambda s: s.get("held") == GAME_URL)
        self.assertEqual(state["message"], OPENING)
        self.assertFalse(state["retryShown"])
        view.screenshot("launcher-opening")
        probe = self.game_requests()
        self.assertEqual(len(probe), 1, probe)
        self.assertEqual(probe[0]["path"], "/launcher.php?client=native")

        view.ask("release")
        state = view.wait_state(lambda s: s.get("href") == GAME_URL)
        self.assertFalse(state["canGoBack"], "the launcher page left the history")
        self.assertEqual(state["historyLength"], 1)

    def test_an_http_error_status_is_an_answer(self):
        self.serve_game(Response(status=503, body="indisponible"))
        view = self.view()
        state = view.wait_state(lambda s: s.get("uri") == GAME_URL)
        self.assertFalse(state["canGoBack"])
        self.assertEqual(messages(view.ask("transitions")), [PROBING, OPENING])
        self.assertEqual(len(self.game_requests()), 2, "the probe, then the hand-over")

    def test_a_wrong_script_hash_keeps_the_initial_markup(self):
        self.serve_game(pages.page("<p>jeu</p>"))
        view = self.view("--break", "script-hash")
        # Complete: the page's script ran or was refused.
        state = view.wait_state(lambda s: (s.get("href"), s.get("readyState")) ==
                                (LOCAL_ROOT, "complete"))
        self.assertEqual((state["message"], state["panelClass"]), (PROBING, ""))
        self.assertEqual(state["uri"], LOCAL_ROOT)
        self.assertEqual(state["bodyDisplay"], "grid", "only the script is refused")
        # The sentinel: a load of the game host asked afterwards arrives after any probe.
        view.ask(f"load https://{GAME_HOST}/temoin")
        self.assertIsNotNone(self.server.wait_for_request(host=GAME_HOST, bare_path="/temoin"))
        self.assertEqual(self.game_requests(), [], "no probe was sent")

    def test_a_wrong_style_nonce_leaves_it_unstyled(self):
        self.network.down()
        view = self.view("--break", "style-nonce")
        state = view.wait_state(lambda s: s.get("panelClass") == "error")
        self.assertEqual(state["message"], UNREACHABLE, "the script still runs")
        self.assertNotEqual(state["bodyDisplay"], "grid")
        view.screenshot("launcher-unstyled")

    def test_remote_pages_cannot_read_frame_or_navigate_to_it(self):
        self.network.up()
        attempt = """
          fetch('ostrelia://localhost/').then(function () { report({fetch: 'read'}); },
                                              function () { report({fetch: 'refused'}); });
          var frame = document.createElement('iframe');
          frame.src = 'ostrelia://localhost/';
          document.body.appendChild(frame);
          var img = new Image();
          img.onload = function () { report({img: 'shown'}); };
          img.onerror = function () { report({img: 'refused'}); };
          img.src = 'ostrelia://localhost/icon.svg';
          setTimeout(function () {
            location.href = 'ostrelia://localhost/';
            report({asked: 'local'});
          }, 1500);
        """
        self.server.route(("autre.example", "/essai"), Response(body=pages.page(
            "<p>essai</p>", onload_script=attempt)))
        self.network.down()
        view = self.view()
        view.wait_state(lambda s: s.get("panelClass") == "error")
        served_before = view.state()["served"]
        self.network.up()
        view.ask("load https://autre.example/essai")
        self.assertEqual(self.server.wait_for_report(15, host="autre.example",
                                                     match=lambda r: "fetch" in r)["fetch"],
                         "refused")
        self.assertEqual(self.server.wait_for_report(15, host="autre.example",
                                                     match=lambda r: "img" in r)["img"], "refused")
        # Reported once the navigation was asked: the view decided it before it takes the
        # next command, which the page's process then runs after the decision.
        self.assertIsNotNone(self.server.wait_for_report(15, host="autre.example",
                                                         match=lambda r: "asked" in r))
        state = view.state()
        self.assertEqual(state["uri"], "https://autre.example/essai", "the navigation was refused")
        self.assertEqual(state["served"], served_before, "the local origin answered nothing more")


if __name__ == "__main__":
    harness.main()
