"""The web view's profile lives in the account's folders named "fr.tolva.ostrelia" and survives a
restart: cookies (persistent ones) and local storage are there on the next run."""

import glob
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import pages, Response  # noqa: E402

IDENTIFIER = "fr.tolva.ostrelia"
STORING_PAGE = pages.page(onload_script=(
    "var before = localStorage.getItem('partie');"
    "localStorage.setItem('partie', 'sauvegardee');"
    "report({name: 'stored', before: String(before), cookie: document.cookie});"))


class Profile(harness.E2ETestCase):
    def run_once(self, shown):
        self.server.reset()
        self.serve_game(Response(body=STORING_PAGE, headers={
            "Set-Cookie": "session=ostrelia42; Max-Age=86400; Path=/; Secure; SameSite=Lax"}))
        client = self.start_client(shown)
        stored = self.server.wait_for_report(name="stored", timeout=30)
        self.assertIsNotNone(stored, self.output_of(client))
        request = self.wait_game_request()
        # The engine writes its stores a moment after the page does (sooner or later with the
        # machine's load): wait until both are on disk, then close.
        self.wait_stored(b"sauvegardee", "localstorage")
        self.wait_stored(b"ostrelia42", "cookies.sqlite")
        shown.close_window(shown.wait_window(pid=client.pid)[0])
        self.assertEqual(self.wait_exit(client), 0, self.output_of(client))
        return stored, request

    def wait_stored(self, value, name, timeout=30):
        """Waits until a file of the profile whose name starts with `name` holds `value`, in
        UTF-8 or UTF-16 (the engine's local storage keeps UTF-16 text)."""
        pattern = os.path.join(self.profile.data, IDENTIFIER, name + "*")
        wanted = (value, value.decode().encode("utf-16-le"))
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for path in glob.glob(pattern) + glob.glob(os.path.join(pattern, "*")):
                try:
                    with open(path, "rb") as stored:
                        data = stored.read()
                except OSError:
                    continue
                if any(w in data for w in wanted):
                    return
            time.sleep(0.1)
        self.fail("the engine never wrote %r to %s" % (value, pattern))

    def test_survives_a_restart(self):
        shown = self.display(window_manager=True)
        first, first_request = self.run_once(shown)
        self.assertEqual(first["before"], "null")
        self.assertNotIn("cookie", first_request["headers"])
        self.assertTrue(os.path.isdir(os.path.join(self.profile.data, IDENTIFIER)),
                        "the profile lives in the XDG data folder, under the identifier")
        second, second_request = self.run_once(shown)
        self.assertEqual(second["before"], "sauvegardee", "local storage survives")
        self.assertIn("session=ostrelia42", second_request["headers"].get("cookie", ""),
                      "the cookie survives")
        self.assertFalse(os.path.exists(os.path.join(self.profile.home, ".local", "share",
                                                     "webkitgtk")),
                         "nothing in the engine's default folders")


if __name__ == "__main__":
    harness.main()
