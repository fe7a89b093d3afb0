"""When the game cannot be shown: the client's French failure page in the game window, its
automatic retry, its countdown and "Réessayer", the network coming back, a page that keeps
leaving the window, the web process that crashes, and the first load of a slow server. What the
page shows is read from screenshots (kept as artifacts); what it asks of the server, from the
server's log."""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import certs, hosts, pages, proc, server  # noqa: E402
from harness.case import is_dark_blue  # noqa: E402

GAME_REQUEST = dict(host=hosts.GAME_HOST, path="/launcher.php?client=native")
# Longer than the first automatic retry waits (2 s).
NO_RETRY_WAIT = 4
GAME_PAGE = pages.page(body="<h1>Ostrelia</h1>", onload_script="report({name: 'game'});")
WHITE = (255, 255, 255)


def differing_pixels(first, second):
    """How many pixels two screenshots of the same size differ in (ImageMagick's compare)."""
    done = subprocess.run(["compare", "-metric", "AE", first, second, "null:"],
                          capture_output=True, text=True)
    return int(float(done.stderr.split()[0]))


class FailurePage(harness.E2ETestCase):
    def start_game(self, shown=None):
        shown = shown or self.display()
        client = self.start_client(shown)
        windows = shown.wait_window(pid=client.pid)
        self.assertEqual(len(windows), 1, self.output_of(client))
        return shown, client, windows[0]

    def game_requests(self):
        return self.server.requests(**GAME_REQUEST)

    def wait_game_requests(self, count, client, timeout=40):
        found = self.server.wait_for_requests(count, timeout, **GAME_REQUEST)
        self.assertGreaterEqual(len(found), count, self.output_of(client))

    def serve_dropped_then_game(self, dropped):
        """The game URL closes `dropped` connections without a word, then serves the game."""
        answers = []

        def game(request):
            answers.append(request)
            if len(answers) <= dropped:
                return server.Response(drop=True)
            return server.Response(body=GAME_PAGE)

        self.serve_game(game)

    def test_the_count_moves(self):
        # Four failures in a row: the page then waits 16 s for its next try, and says so. The
        # third failure's page may still show at the fourth request and change twice more (its
        # last second, then the fourth's page): a third change is the fourth page's count.
        self.serve_dropped_then_game(4)
        shown, client, window = self.start_game()
        self.wait_game_requests(4, client)
        shots = [self.wait_failure_page(shown, window, client, "failure-countdown-0")]
        deadline = time.monotonic() + 10
        while len(shots) < 4 and time.monotonic() < deadline:
            shot = self.wait_failure_page(shown, window, client, f"failure-countdown-{len(shots)}")
            if differing_pixels(shots[-1], shot) > 0:
                shots.append(shot)
        self.assertEqual(len(self.game_requests()), 4, "the page was loaded again meanwhile")
        self.assertEqual(len(shots), 4, "the count stands still")
        self.assertIsNotNone(self.server.wait_for_report(name="game", timeout=20),
                             self.output_of(client))

    def test_the_network_back_retries_at_once(self):
        # Four failures in a row (2 + 4 + 8 s of waits): the page then waits 16 s.
        self.serve_dropped_then_game(4)
        shown, client, window = self.start_game()
        self.wait_game_requests(4, client)
        self.wait_failure_page(shown, window, client, "failure-before-the-network")
        # A default route is the network the system reports as available.
        subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True)
        self.addCleanup(subprocess.run, ["ip", "route", "del", "default", "dev", "lo"])
        self.assertIsNotNone(self.server.wait_for_report(name="game", timeout=10),
                             "no retry at once" + self.output_of(client))

    def test_a_page_that_keeps_leaving_the_window_is_retried_on_request_only(self):
        # The game page sends the window where the engine refuses to stay, at every load: it is
        # put back three times, then the failure page shows with its button only.
        page = pages.page(onload_script="report({name: 'game'});"
                                        "setTimeout(function () { location.href = '/vers-donnees';"
                                        " }, 200);")
        self.server.route((hosts.GAME_HOST, "/vers-donnees"),
                          server.redirect("data:text/html,<p>remplace</p>"))
        self.serve_game(server.Response(body=page, headers={"Cache-Control": "no-store"}))
        shown, client, window = self.start_game()
        self.wait_game_requests(4, client)
        self.wait_failure_page(shown, window, client, "failure-page-replaced")
        # No retry is planned, so no event can follow one: the retry that must not come is
        # awaited past the first automatic retry's delay.
        self.assertEqual(len(self.server.wait_for_requests(5, NO_RETRY_WAIT, **GAME_REQUEST)),
                         4, "the page was loaded again by itself")
        # The player's retry loads it once more, and the failure page comes back at once.
        shown.key(window, "Return")
        self.wait_game_requests(5, client)
        self.wait_failure_page(shown, window, client, "failure-page-replaced-again")
        self.assertEqual(len(self.server.wait_for_requests(6, NO_RETRY_WAIT, **GAME_REQUEST)),
                         5, "the page was loaded again by itself")

    def test_server_away_then_back(self):
        self.serve_game(GAME_PAGE)
        self.server.stop_port(443)
        self.addCleanup(self.server.restore_port, 443)
        shown, client, window = self.start_game()
        self.wait_failure_page(shown, window, client, "failure-unreachable")
        self.assertEqual(self.game_requests(), [])
        # Back: the automatic retry finds it, and the game opens without a click.
        self.server.start_port(443)
        self.assertIsNotNone(self.server.wait_for_report(name="game", timeout=40),
                             self.output_of(client))
        self.assertTrue(client.running())


    def test_name_that_does_not_resolve_then_does(self):
        # The sandbox's own hosts file (bound over /etc/hosts) loses the game host for a while.
        with open("/etc/hosts") as hosts_file:
            known = hosts_file.read()
        self.addCleanup(self.write_hosts, known)
        self.write_hosts("".join(line for line in known.splitlines(keepends=True)
                                 if not line.rstrip().endswith(" " + hosts.GAME_HOST)))
        self.serve_game(GAME_PAGE)
        shown, client, window = self.start_game()
        self.wait_failure_page(shown, window, client, "failure-no-name")
        self.assertEqual(self.game_requests(), [])
        self.write_hosts(known)
        self.assertIsNotNone(self.server.wait_for_report(name="game", timeout=40),
                             self.output_of(client))

    @staticmethod
    def write_hosts(text):
        with open("/etc/hosts", "w") as hosts_file:
            hosts_file.write(text)

    def test_connection_closed_without_an_answer(self):
        answers = []

        def game(request):  # two connections closed without a word, then the game
            answers.append(request)
            if len(answers) <= 2:
                return server.Response(drop=True)
            return server.Response(body=GAME_PAGE)

        self.serve_game(game)
        shown, client, window = self.start_game()
        self.wait_failure_page(shown, window, client, "failure-closed-without-answer")
        self.assertIsNotNone(self.server.wait_for_report(name="game", timeout=40),
                             self.output_of(client))

    def test_untrusted_certificate_never_goes_on(self):
        self.serve_game(GAME_PAGE)
        other = certs.TestCA(os.path.join(self.folder, "other-ca")).create()
        self.server.stop_port(443)
        self.addCleanup(self.server.restore_port, 443)
        self.server.start_port(443, other.server_cert, other.server_key)
        shown, client, window = self.start_game()
        self.wait_failure_page(shown, window, client, "failure-untrusted")
        # The automatic retry meets the same certificate (a connection with no request), and
        # stops there again.
        tried = len(self.server.connections(port=443))
        self.assertGreater(len(self.server.wait_for_connections(tried + 1, 20, port=443)), tried,
                           "no automatic retry" + self.output_of(client))
        self.wait_failure_page(shown, window, client, "failure-untrusted-again")
        self.assertEqual(self.game_requests(), [])
        self.server.restore_port(443)
        self.assertIsNotNone(self.server.wait_for_report(name="game", timeout=40),
                             self.output_of(client))

    def assert_failure_page_until_the_game(self, failed_answer, name):
        """The game URL answers `failed_answer` twice, then the game: the failure page shows, and
        its automatic retry (with a delay, not at once) reaches the game."""
        answers = []

        def game(request):
            answers.append(request)
            return failed_answer if len(answers) <= 2 else server.Response(body=GAME_PAGE)

        self.serve_game(game)
        shown, client, window = self.start_game()
        self.assertIsNotNone(self.wait_game_request(), self.output_of(client))
        self.wait_failure_page(shown, window, client, name)
        self.assertIsNotNone(self.server.wait_for_report(name="game", timeout=40),
                             self.output_of(client))
        self.assertEqual(len(answers), 3)

    def test_server_error_without_body(self):
        self.assert_failure_page_until_the_game(server.Response(status=500, body=b""),
                                                "failure-empty-500")

    def test_game_address_redirected_off_the_web(self):
        # The engine refuses the redirect: nothing of it can be shown.
        self.assert_failure_page_until_the_game(server.redirect("data:text/html,<p>remplace</p>"),
                                                "failure-redirect-refused")

    def test_server_error_with_body_is_shown(self):
        self.serve_game(server.Response(status=503, body=GAME_PAGE))
        shown, client, window = self.start_game()
        self.assertIsNotNone(self.server.wait_for_report(name="game"), self.output_of(client))

    def web_processes(self, client):
        pids = proc.descendants(client.pid)
        return [p for p, name in zip(pids, proc.command_names(pids))
                if name.startswith("WebKitWebProc")]

    def crash_web_process(self, client):
        found = []
        deadline = time.monotonic() + 20
        while not found and time.monotonic() < deadline:
            found = self.web_processes(client)
            time.sleep(0.2)
        self.assertTrue(found, "no web process" + self.output_of(client))
        for pid in found:
            os.kill(pid, signal.SIGKILL)
        proc.wait_gone(found, 10)

    def test_crashed_web_process(self):
        self.serve_game(GAME_PAGE)
        shown, client, window = self.start_game()
        self.assertIsNotNone(self.server.wait_for_report(name="game"), self.output_of(client))
        self.crash_web_process(client)
        self.wait_failure_page(shown, window, client, "failure-crashed")
        self.assertTrue(client.running(), self.output_of(client))
        # "Réessayer" (focused, the page's only link) opens the game again.
        shown.key(window, "Return")
        self.assertEqual(len(self.server.wait_for_reports(2, name="game", timeout=20)), 2,
                         self.output_of(client))
        # A crash that repeats at once (a third within a minute) ends the run.
        self.crash_web_process(client)
        self.wait_failure_page(shown, window, client, "failure-crashed-again")
        self.crash_web_process(client)
        self.assertEqual(self.wait_exit(client), 101, self.output_of(client))
        self.assertIn("le moteur web s'est arrêté", client.stderr())

    def test_slow_first_load(self):
        self.serve_game(server.Response(body=GAME_PAGE, delay=6))
        shown = self.display()
        client = self.start_client(shown)
        window = shown.wait_window(pid=client.pid)[0]
        first = self.screenshot(shown, "slow-first-load-at-once", window)
        self.assertNotEqual(shown.colour_at(first, 20, 20), WHITE, "a white flash")
        # The progress sign shows after its delay, well before the page's 6 s.
        geometry = shown.geometry(window)
        deadline = time.monotonic() + 5
        while True:
            path = self.screenshot(shown, "slow-first-load", window)
            corner = shown.colour_at(path, 20, 20)
            middle = shown.brightest_in(path, geometry.width // 2 - 30,
                                        geometry.height // 2 - 30, 60, 60)
            if middle > 100 or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertTrue(is_dark_blue(corner), f"{corner}: the view is not the game's blue")
        self.assertGreater(middle, 100, "no progress sign in the middle")
        self.assertIsNotNone(self.server.wait_for_report(name="game", timeout=20),
                             self.output_of(client))


class WindowKeys(harness.E2ETestCase):
    def wait_json_shown(self, shown, window, name, timeout=20):
        """Waits until the window shows the JSON document: its text at the top left, on white
        where the game page is red."""
        deadline = time.monotonic() + timeout
        while True:
            path = self.screenshot(shown, name, window)
            if (shown.darkest_in(path, 0, 0, 300, 40) < 80
                    and shown.colour_at(path, 300, 300) == WHITE):
                return
            if time.monotonic() > deadline:
                self.fail(f"{name}: the JSON document is not shown")
            time.sleep(0.1)

    def test_back_keys_and_a_reload_of_a_document_elsewhere_bring_the_game_back(self):
        # The game page sends the window to a page of its host the player did not choose, twice,
        # then to about:blank; Alt+Left, the mouse's back button and F5 each bring it back.
        script = ("var visit = Number(sessionStorage.getItem('visits') || 0);"
                  "sessionStorage.setItem('visits', visit + 1);"
                  "report({name: 'game', visit: visit});"
                  "setTimeout(function () { if (visit < 2) location.href = '/etat.json';"
                  " else if (visit === 2) location.href = 'about:blank'; }, 300);")
        self.serve_game(server.Response(
            body=pages.page(body='<div style="position:fixed;inset:0;background:#c03"></div>',
                            onload_script=script),
            headers={"Cache-Control": "no-store"}))
        self.server.route((hosts.GAME_HOST, "/etat.json"),
                          server.Response(body='{"etat": 1}', content_type="application/json"))
        shown = self.display()
        client = self.start_client(shown)
        window = shown.wait_window(pid=client.pid)[0]
        json_page = dict(host=hosts.GAME_HOST, path="/etat.json")
        for count, go_back in ((1, lambda: shown.key(window, "alt+Left")),
                               (2, lambda: shown.click(window, 300, 300, button=8))):
            self.assertEqual(len(self.server.wait_for_requests(count, **json_page)), count,
                             self.output_of(client))
            self.wait_json_shown(shown, window, f"json-page-{count}")
            go_back()
            self.assertEqual(len(self.server.wait_for_reports(count + 1, name="game")),
                             count + 1, self.output_of(client))
        # about:blank, the game page's own: white, and F5 loads the game URL.
        deadline = time.monotonic() + 20
        while True:
            path = self.screenshot(shown, "blank-asked-by-the-game", window)
            if shown.colour_at(path, 300, 300) == WHITE or time.monotonic() > deadline:
                break
            time.sleep(0.3)
        self.assertEqual(shown.colour_at(path, 300, 300), WHITE, self.output_of(client))
        shown.key(window, "F5")
        self.assertEqual(len(self.server.wait_for_reports(4, name="game")), 4,
                         self.output_of(client))


if __name__ == "__main__":
    harness.main()
