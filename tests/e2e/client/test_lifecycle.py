"""The client's life: it asks for the game URL, ignores its arguments, runs twice side by side,
ends with status 0 when its window is closed (also while the page still loads), and the programs
it starts for the player get the environment it was given."""

import glob
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import pages, proc  # noqa: E402

TITLE = "Tolva Marvolen : Ostrelia"
SENTINEL = "mailto:temoin@example.com"
LOADED_PAGE = pages.page(body="<h1>Ostrelia</h1>",
                         onload_script="report({name: 'loaded', href: location.href});")


class Lifecycle(harness.E2ETestCase):
    def open_game(self, shown, **kwargs):
        client = self.start_client(shown, **kwargs)
        self.assertIsNotNone(self.server.wait_for_report(name="loaded", timeout=30),
                             "the game page never loaded" + self.output_of(client))
        windows = shown.wait_window(pid=client.pid)
        self.assertEqual(len(windows), 1, "one window per client" + self.output_of(client))
        return client, windows[0]

    def test_requests_the_game_url_first(self):
        self.serve_game(LOADED_PAGE)
        shown = self.display()
        client, window = self.open_game(shown)
        first = self.server.requests()[0]
        self.assertEqual((first["method"], first["url"], first["port"]),
                         ("GET", harness.GAME_URL, 443))
        self.assertEqual(shown.title(window), TITLE)
        # The first frame is painted a little after the load event: the heading's dark text.
        deadline = time.monotonic() + 20
        while True:
            path = self.screenshot(shown, "client-game-page-1920x1080", window)
            if shown.darkest_in(path, 0, 0, 400, 120) < 80 or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertLess(shown.darkest_in(path, 0, 0, 400, 120), 80, "the heading is not shown")

    def test_closing_the_window_ends_with_status_0(self):
        self.serve_game(LOADED_PAGE)
        shown = self.display(window_manager=True)
        client, window = self.open_game(shown)
        shown.close_window(window)
        self.assertEqual(self.wait_exit(client), 0, self.output_of(client))
        self.assertEqual(self.own_messages(client), [])

    def test_closing_while_the_page_loads_ends_with_status_0(self):
        self.serve_game(harness.Response(body=LOADED_PAGE, delay=15))
        shown = self.display(window_manager=True)
        client = self.start_client(shown)
        self.assertIsNotNone(self.wait_game_request(), self.output_of(client))
        windows = shown.wait_window(pid=client.pid)
        self.assertTrue(windows, self.output_of(client))
        shown.close_window(windows[0])
        self.assertEqual(self.wait_exit(client, timeout=10), 0, self.output_of(client))

    def test_arguments_change_nothing(self):
        # Options GTK would read if handed argv, a URL, and the usual flags of a program.
        args = ["https://autre.example/ailleurs", "--display=:77", "--class=Autre",
                "--name=autre", "--help", "--version", "-v", "file:///etc/hostname"]
        # The sentinel: the game page's own hand-off, which comes after any the arguments made.
        self.serve_game(pages.page(onload_script=(
            f"report({{name: 'loaded'}}); location.href = {json.dumps(SENTINEL)};")))
        shown = self.display(window_manager=True)
        client, window = self.open_game(shown, args=args)
        self.assertEqual(self.profile.wait_opened(1), [SENTINEL], self.output_of(client))
        self.assertEqual([r["url"] for r in self.server.requests()
                          if r["host"] != harness.GAME_HOST], [])
        self.assertEqual(shown.title(window), TITLE)
        # The class names the desktop entry (StartupWMClass), whatever the arguments say.
        self.assertIn('= "fr.tolva.ostrelia", "fr.tolva.ostrelia"',
                      shown.property(window, "WM_CLASS") or "")
        self.assertEqual(client.stdout(), "")
        shown.close_window(window)
        self.assertEqual(self.wait_exit(client), 0, self.output_of(client))

    def test_two_instances_run_side_by_side(self):
        self.serve_game(LOADED_PAGE)
        shown = self.display(window_manager=True)
        first = self.start_client(shown, name="first")
        second = self.start_client(shown, name="second")
        self.assertEqual(len(self.server.wait_for_reports(2, name="loaded", timeout=30)), 2,
                         "both instances load the game" + self.output_of(first)
                         + self.output_of(second))
        first_windows = shown.wait_window(pid=first.pid)
        second_windows = shown.wait_window(pid=second.pid)
        self.assertEqual((len(first_windows), len(second_windows)), (1, 1))
        self.assertEqual(len(self.server.requests(path="/launcher.php?client=native")), 2)
        shown.close_window(first_windows[0])
        self.assertEqual(self.wait_exit(first), 0, self.output_of(first))
        self.assertTrue(second.running(), "the second instance ends with the first")
        self.assertEqual(shown.wait_window(pid=second.pid, timeout=10), second_windows)
        shown.close_window(second_windows[0])
        self.assertEqual(self.wait_exit(second), 0, self.output_of(second))

    def test_web_processes_end_with_the_client(self):
        self.serve_game(LOADED_PAGE)
        shown = self.display(window_manager=True)
        client, window = self.open_game(shown)
        helpers = proc.descendants(client.pid)
        self.assertTrue(helpers, "the web view runs in processes of its own")
        shown.close_window(window)
        self.assertEqual(self.wait_exit(client), 0, self.output_of(client))
        self.assertTrue(proc.wait_gone(helpers, timeout=10),
                        f"web processes outlive the client: {proc.command_names(helpers)}")

    def test_the_players_programs_get_the_environment_the_client_was_given(self):
        # The web engine's processes get libraries preloaded; the desktop's handler must not.
        library = sorted(glob.glob("/usr/lib/x86_64-linux-gnu/libz.so.1")
                         + glob.glob("/lib/x86_64-linux-gnu/libz.so.1"))[0]
        for given in (None, library):
            with self.subTest(LD_PRELOAD=given):
                self.server.reset()
                profile = self.new_profile()
                dump = os.path.join(profile.folder, "environment.txt")
                with open(os.path.join(profile.folder, "record-open"), "w") as program:
                    program.write(f"#!/bin/sh\nenv > '{dump}.part' && mv '{dump}.part' '{dump}'\n")
                self.serve_game(pages.page(
                    onload_script="location.href = 'https://autre.example/ailleurs';"))
                shown = self.display()
                env = self.env(shown, profile=profile, LD_PRELOAD=given)
                client = self.start_client(shown, env=env, name=f"client-{given is not None}")
                deadline = time.monotonic() + 30
                while not os.path.exists(dump) and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertTrue(os.path.exists(dump), "the handler never ran"
                                + self.output_of(client))
                with open(dump) as record:
                    seen = dict(line.rstrip("\n").split("=", 1) for line in record if "=" in line)
                self.assertEqual({k: seen.get(k) for k in env}, env)
                self.assertNotIn("LD_PRELOAD", set(seen) - set(env))
                client.stop()


if __name__ == "__main__":
    harness.main()
