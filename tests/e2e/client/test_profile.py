"""The web view's profile lives in the account's folders named "fr.tolva.ostrelia" and survives a
restart: cookies (persistent ones) and local storage are there on the next run. What a page stored
is on disk once the client has ended, however soon after the page it ends."""

import os
import signal
import sqlite3
import stat
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import pages, proc, Response  # noqa: E402

IDENTIFIER = "fr.tolva.ostrelia"
# The game origin as the engine names its local storage file.
STORED_ORIGIN = "https_ostrelia.tolva.fr_0"
STORING_PAGE = pages.page(onload_script=(
    "var before = localStorage.getItem('partie');"
    "localStorage.setItem('partie', 'sauvegardee');"
    "report({name: 'stored', before: String(before), cookie: document.cookie});"))

# Stores, then ends the client at once: the engine has yet to write any of it. A large item keeps
# the engine's write long enough to be seen unfinished.
LARGE_ITEM = 1 << 20
STORING_THEN_EXITING_PAGE = pages.page(onload_script=(
    "document.cookie = 'jeton=abc123; Max-Age=86400; Path=/; Secure; SameSite=Lax';"
    "localStorage.setItem('partie', 'x'.repeat(%d));"
    "localStorage.setItem('fin', 'sauvegardee');"
    "window.__OSTRELIA__.process.exit(0);" % LARGE_ITEM))


class Profile(harness.E2ETestCase):
    def run_once(self, shown):
        self.server.reset()
        self.serve_game(Response(body=STORING_PAGE, headers={
            "Set-Cookie": "session=ostrelia42; Max-Age=86400; Path=/; Secure; SameSite=Lax"}))
        client = self.start_client(shown)
        stored = self.server.wait_for_report(name="stored", timeout=30)
        self.assertIsNotNone(stored, self.output_of(client))
        request = self.wait_game_request()
        # Closed as soon as the page has stored: the engine writes it before the client ends.
        shown.close_window(shown.wait_window(pid=client.pid)[0])
        self.assertEqual(self.wait_exit(client), 0, self.output_of(client))
        self.assertEqual(self.stored_item("partie"), "sauvegardee")
        self.assertEqual(self.stored_cookie("session"), "ostrelia42")
        return stored, request

    def stored_in(self, database, query, *args):
        """What `query` answers in a database of the profile, read as it is on disk now."""
        path = os.path.join(self.profile.data, IDENTIFIER, database)
        self.assertTrue(os.path.exists(path), f"the engine never wrote {path}")
        connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
        try:
            return connection.execute(query, args).fetchall()
        finally:
            connection.close()

    def stored_item(self, key):
        """The game page's local storage item `key` on disk (the engine keeps UTF-16 text)."""
        rows = self.stored_in(f"localstorage/{STORED_ORIGIN}.localstorage",
                              "SELECT value FROM ItemTable WHERE key = ?", key)
        return rows[0][0].decode("utf-16-le") if rows else None

    def stored_cookie(self, name):
        rows = self.stored_in("cookies.sqlite", "SELECT value FROM moz_cookies WHERE name = ?",
                              name)
        return rows[0][0] if rows else None

    def test_what_the_page_stored_is_on_disk_when_the_client_ends(self):
        self.serve_game(STORING_THEN_EXITING_PAGE)
        shown = self.display()
        client = self.start_client(shown)
        self.assertEqual(self.wait_exit(client, 30), 0, self.output_of(client))
        self.assertEqual(self.stored_item("fin"), "sauvegardee", "local storage is written")
        self.assertEqual(self.stored_cookie("jeton"), "abc123", "the cookie is written")

    def test_a_hung_engine_does_not_keep_the_client_from_ending(self):
        self.serve_game(STORING_PAGE)
        shown = self.display(window_manager=True)
        client = self.start_client(shown)
        self.assertIsNotNone(self.server.wait_for_report(name="stored", timeout=30),
                             self.output_of(client))
        window = shown.wait_window(pid=client.pid)[0]
        helpers = proc.descendants(client.pid)
        network = [pid for pid in helpers
                   if any(name.startswith("WebKitNetwork") for name in proc.command_names([pid]))]
        self.assertEqual(len(network), 1, proc.command_names(helpers))
        os.kill(network[0], signal.SIGSTOP)
        self.addCleanup(os.kill, network[0], signal.SIGKILL)
        shown.close_window(window)
        self.assertEqual(self.wait_exit(client, 30), 0, self.output_of(client))

    def test_survives_a_restart(self):
        shown = self.display(window_manager=True)
        first, first_request = self.run_once(shown)
        self.assertEqual(first["before"], "null")
        self.assertNotIn("cookie", first_request["headers"])
        data_folder = os.path.join(self.profile.data, IDENTIFIER)
        self.assertTrue(os.path.isdir(data_folder),
                        "the profile lives in the XDG data folder, under the identifier")
        self.assertEqual(stat.S_IMODE(os.stat(data_folder).st_mode), 0o700, "the player's alone")
        self.assertTrue(os.path.isfile(os.path.join(data_folder, "cookies.sqlite")))
        self.assertTrue(os.path.isdir(os.path.join(self.profile.cache, IDENTIFIER)),
                        "the cache lives in the XDG cache folder, under the identifier")
        second, second_request = self.run_once(shown)
        self.assertEqual(second["before"], "sauvegardee", "local storage survives")
        self.assertIn("session=ostrelia42", second_request["headers"].get("cookie", ""),
                      "the cookie survives")
        self.assertFalse(os.path.exists(os.path.join(self.profile.home, ".local", "share",
                                                     "webkitgtk")),
                         "nothing in the engine's default folders")


if __name__ == "__main__":
    harness.main()
