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
        self.addCleanup(self.server.start_port, 443)
        shown, client, window = self.start_game()
        self.wait_failure_page(shown, window, client, "failure-unreachable")
        self.assertEqual(self.game_requests(), [])
        # Back: the automatic retry finds it, and the game opens without a click.
        self.server.start_port(443)
        self.assertIsNotNone(self.server.wait_for_report(name="game", timeout=40),
                             self.output_of(client))
        self.assertTrue(client.running())


if __name__ == "__main__":
    harness.main()
