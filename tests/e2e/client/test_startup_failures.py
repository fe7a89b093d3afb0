"""Start-up failures: each prints its message on standard error and ends with status 101, with no
window left and no request made; a web engine that cannot start ends the same way, never with the
engine's own abort status."""

import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import pages  # noqa: E402

WEBKIT_DIR = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1"
LAUNCH_FAILURE = "impossible de lancer le client Tolva Marvolen : Ostrelia: "


def helper(variable):
    """A test-only helper built beside the client, named by ctest in the environment."""
    path = os.environ.get(variable)
    if not path or not os.path.exists(path):
        raise AssertionError(f"{variable} does not name the test helper (run through ctest)")
    return path


class StartupFailures(harness.E2ETestCase):
    def setUp(self):
        super().setUp()
        self.serve_game(pages.page(onload_script="report({name: 'loaded'});"))

    def assert_failed(self, program, message_start, shown=None, timeout=30):
        status = self.wait_exit(program, timeout)
        self.assertEqual(status, 101, self.output_of(program))
        err = program.stderr()
        self.assertTrue(err.startswith(message_start), self.output_of(program))
        self.assertGreater(len(err.strip()), len(message_start.strip()),
                           "the message says what failed" + self.output_of(program))
        if shown is not None:
            self.assertEqual(shown.windows(name="."), [], "a window stays open")
        return err

    def test_without_a_display(self):
        client = self.start_client(None, env=self.env(None, DISPLAY=None, WAYLAND_DISPLAY=None))
        self.assert_failed(client, LAUNCH_FAILURE)
        self.assertEqual(self.server.requests(), [])

    def test_thread_for_the_context_cannot_be_created(self):
        shown = self.display()
        env = self.env(shown, LD_PRELOAD=helper("TOLVA_E2E_REFUSE_BIG_THREAD"))
        client = self.start_client(shown, env=env)
        self.assert_failed(client, "unable to create thread with 8MiB stack: ", shown)
        self.assertEqual(self.server.requests(), [])

    def test_game_url_that_does_not_parse(self):
        shown = self.display()
        program = self.start([helper("TOLVA_E2E_CLIENT_FOR_HOST"), "ostrelia tolva.fr"],
                             self.env(shown), "client-for-bad-host")
        err = self.assert_failed(program, "URL du jeu invalide: ", shown)
        self.assertEqual(err.count("\n"), 1, "one line")
        self.assertEqual(self.server.requests(), [])

    def run_with_broken_engine_part(self, part):
        """The client, in a mount namespace of its own where `part` of WebKit exits at once."""
        broken = os.path.join(self.folder, "broken-" + part)
        with open(broken, "w") as out:
            out.write("#!/bin/sh\necho 'test: this web engine part cannot start' >&2\nexit 1\n")
        os.chmod(broken, 0o755)
        target = os.path.join(WEBKIT_DIR, part)
        self.assertTrue(os.path.exists(target), target)
        shown = self.display()
        cmd = [shutil.which("unshare"), "--mount", "sh", "-c",
               'mount --bind "$1" "$2" && exec "$3"', "sh", broken, target, harness.options.client]
        return self.start(cmd, self.env(shown), "client-without-" + part), shown

    def test_web_process_that_cannot_start(self):
        client, shown = self.run_with_broken_engine_part("WebKitWebProcess")
        self.assert_failed(client, "", shown, timeout=40)
        self.assertEqual(self.server.reports(name="loaded"), [])

    def test_network_process_that_cannot_start(self):
        client, shown = self.run_with_broken_engine_part("WebKitNetworkProcess")
        self.assert_failed(client, "", shown, timeout=40)
        self.assertEqual(self.server.requests(), [])


if __name__ == "__main__":
    harness.main()
