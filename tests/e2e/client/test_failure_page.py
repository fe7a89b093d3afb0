"""When the game cannot be shown: the client's French failure page in the game window, its
automatic retry and "Réessayer", the web process that crashes, and the first load of a slow
server. What the page shows is read from screenshots (kept as artifacts); what it asks of the
server, from the server's log."""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import certs, hosts, pages, proc, server  # noqa: E402

GAME_PAGE = pages.page(body="<h1>Ostrelia</h1>", onload_script="report({name: 'game'});")
WHITE = (255, 255, 255)


def is_dark_blue(colour):
    r, g, b = colour
    return r < 60 and g < 90 and 30 < b < 140 and b > r


class FailurePage(harness.E2ETestCase):
    def start_game(self, shown=None):
        shown = shown or self.display()
        client = self.start_client(shown)
        windows = shown.wait_window(pid=client.pid)
        self.assertEqual(len(windows), 1, self.output_of(client))
        return shown, client, windows[0]

    def look(self, shown, window, name):
        """A screenshot of the window, and the colour of its corner and of its middle."""
        path = self.screenshot(shown, name, window)
        geometry = shown.geometry(window)
        return (shown.colour_at(path, 20, 20),
                shown.colour_at(path, geometry.width // 2, geometry.height // 2))

    def wait_failure_page(self, shown, window, client, name, timeout=30):
        """Waits until the window shows the failure page's dark card (not a white page)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            corner, middle = self.look(shown, window, name)
            if is_dark_blue(corner) and middle != corner:
                return
            time.sleep(0.5)
        self.fail(f"{name}: no failure page; corner {corner}, middle {middle}"
                  + self.output_of(client))

    def game_requests(self):
        return self.server.requests(host=hosts.GAME_HOST, path="/launcher.php?client=native")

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
        self.settle(5)  # automatic retries meet the same certificate, and stop there again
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
        # "Réessayer" (the page's only link, reached with the keyboard) opens the game again.
        shown.key(window, "Tab", "Return")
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
        self.settle(2.5)
        path = self.screenshot(shown, "slow-first-load", window)
        geometry = shown.geometry(window)
        corner = shown.colour_at(path, 20, 20)
        self.assertTrue(is_dark_blue(corner), f"{corner}: the view is not the game's blue")
        middle = shown.brightest_in(path, geometry.width // 2 - 30, geometry.height // 2 - 30,
                                    60, 60)
        self.assertGreater(middle, 100, "no progress sign in the middle")
        self.assertIsNotNone(self.server.wait_for_report(name="game", timeout=20),
                             self.output_of(client))


class WindowKeys(harness.E2ETestCase):
    def test_reload_and_zoom(self):
        self.serve_game(pages.page(
            body="<h1>Ostrelia</h1>",
            onload_script="report({name: 'game', w: innerWidth});"
                          "addEventListener('resize', function () {"
                          " report({name: 'size', w: innerWidth}); });"))
        shown = self.display()
        client = self.start_client(shown)
        window = shown.wait_window(pid=client.pid)[0]
        first = self.server.wait_for_report(name="game", timeout=30)
        self.assertIsNotNone(first, self.output_of(client))
        width = int(first["w"])
        for count, key in ((2, "F5"), (3, "ctrl+r")):
            shown.key(window, key)
            loads = self.server.wait_for_reports(count, name="game", timeout=15)
            self.assertEqual(len(loads), count, f"{key} did not reload" + self.output_of(client))
        self.assertEqual(len(self.server.requests(host=hosts.GAME_HOST,
                                                  path="/launcher.php?client=native")), 3)
        for key, zoom in (("ctrl+plus", 1.1), ("ctrl+0", 1.0), ("ctrl+minus", 0.9)):
            self.server.reset({(hosts.GAME_HOST, "/launcher.php"): server.Response(body="")})
            shown.key(window, key)
            size = self.server.wait_for_report(name="size", timeout=10)
            self.assertIsNotNone(size, key)
            self.assertLessEqual(abs(int(size["w"]) - width / zoom), 2, key)


if __name__ == "__main__":
    harness.main()
