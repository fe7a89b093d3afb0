"""The client as the .deb installs it: unpacked into a scratch root, the installed executable finds
its web-process extension in the package's library folder, asks for the game URL, marks the game
page as native, is refused the installer-kind question like every core command, and ends with the
code the page gives it; with the package's icons in the icon theme, its window carries the emblem
at several sizes."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import pages  # noqa: E402

REFUSED = "plugin:app|bundle_type not allowed: the access-control list does not allow it"
GAME_PAGE = pages.page(head_script=pages.OUTCOME_JS + """
report(Object.assign({name: 'first-script'}, markerState()));
window.addEventListener('load', function () {
  outcome('bundle-type', function () { return window.__OSTRELIA__.app.getBundleType(); })
    .then(function () { setTimeout(function () { window.__OSTRELIA__.process.exit(6); }, 1000); });
});
""")
LOADED_PAGE = pages.page(body="<h1>Ostrelia</h1>", onload_script="report({name: 'loaded'});")


class InstalledDeb(harness.E2ETestCase):
    @classmethod
    def setUpClass(cls):
        deb = os.environ.get("TOLVA_E2E_DEB", "")
        if not os.path.isfile(deb):
            raise AssertionError(f"the .deb to install is missing: {deb!r} (TOLVA_E2E_DEB)")
        root = os.path.join(harness.options.work, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True, timeout=120)
        harness.options.client = os.path.join(root, "usr/games/tolva-ostrelia")
        cls.data_dirs = os.path.join(root, "usr/share") + ":/usr/share"

    def test_requests_the_game_marks_it_and_exits_from_the_page(self):
        self.serve_game(GAME_PAGE)
        shown = self.display()
        client = self.start_client(shown)
        self.assertIsNotNone(self.wait_game_request(), self.output_of(client))
        seen = self.server.wait_for_report(name="first-script", timeout=30)
        self.assertIsNotNone(seen, self.output_of(client))
        self.assertEqual((seen["native"], seen["attr"]), ("true", "native"))
        asked = self.server.wait_for_report(name="bundle-type", timeout=30)
        self.assertIsNotNone(asked, self.output_of(client))
        self.assertEqual((asked["outcome"], asked["detail"]), ("rejected", REFUSED))
        self.assertEqual(self.wait_exit(client, 30), 6, self.output_of(client))
        self.assertEqual(self.own_messages(client), [])

    def test_the_window_carries_the_installed_emblem_at_several_sizes(self):
        self.serve_game(LOADED_PAGE)
        shown = self.display(window_manager=True)
        client = self.start_client(shown, env=self.env(shown, XDG_DATA_DIRS=self.data_dirs))
        self.assertIsNotNone(self.server.wait_for_report(name="loaded", timeout=30),
                             self.output_of(client))
        window = shown.wait_window(pid=client.pid)[0]
        sizes = set(re.findall(r"Icon \((\d+) x \d+\)", shown.property(window, "_NET_WM_ICON")))
        self.assertEqual(sizes, {"16", "24", "32", "48", "64", "128"})
        shown.close_window(window)
        self.assertEqual(self.wait_exit(client, 30), 0, self.output_of(client))


if __name__ == "__main__":
    harness.main()
