"""The scenario table (tests/scenarios/scenarios.py) through the stand-in runtime's events, in one
client start: each row as the runtime reports it to the client and as the client
answers (cancelled or not, handed to the system or not)."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "scenarios"))

import scenarios  # noqa: E402
import winharness  # noqa: E402

GAME = winharness.harness.GAME_HOST
GAME_URL = winharness.harness.GAME_URL
BACK_END = "windows"


class Scenarios(winharness.WineCase):
    def launch(self):
        # Windows knows no tel: handler of its own; a machine with one hands it to its program.
        for args in ([r"HKLM\Software\Classes\tel\shell\open\command", "/ve", "/d",
                      'winebrowser "%1"', "/f"],
                     [r"HKLM\Software\Classes\tel", "/v", "URL Protocol", "/d", "", "/f"]):
            done = self.wine.run(["reg", "add", *args], self.env())
            self.assertEqual(done.returncode, 0, done.stderr)
        shown = self.display((1280, 900))
        self.standin = self.install_standin()
        self.client = self.start_exe(self.install_client(), shown, self.standin)
        self.assertIsNotNone(self.standin.wait_for("content-loading", timeout=60, uri=GAME_URL),
                             self.output_of(self.client))
        self.opened = []

    def back_to_game(self):
        count = len([r for r in self.standin.records("content-loading") if r["uri"] == GAME_URL])
        self.standin.send("navigate", GAME_URL)
        self.assertIsNotNone(self.standin.wait_for("content-loading", uri=GAME_URL,
                                                   count=count + 1))

    def expect_opened(self, target, outcome):
        if outcome == scenarios.OPENED:
            self.opened.append(target)
            self.profile.wait_opened(len(self.opened), timeout=20)
        self.assertEqual(self.profile.opened(), self.opened)

    def navigation(self, verb, target, outcome):
        self.standin.send(verb, target)
        record = self.standin.wait_for("navigation-starting", uri=target, cause="page")
        self.assertIsNotNone(record, f"{verb} {target}: no navigation")
        self.assertEqual(record["cancelled"], outcome not in (scenarios.SHOWN, scenarios.LEFT),
                         record)
        self.expect_opened(target, outcome)
        self.back_to_game()

    def frame(self, target, outcome):
        self.standin.send("frame-navigate", target)
        record = self.standin.wait_for("frame-navigation-starting", uri=target)
        self.assertIsNotNone(record, target)
        self.assertEqual(record["cancelled"], outcome == scenarios.NOT_FRAMED, record)
        self.expect_opened(target, outcome)

    def new_window(self, row, target):
        source = GAME_URL if row.page == "game page" else "https://cadre.example/page"
        before = len(self.standin.records("navigate"))
        self.standin.send("new-window", source, target)
        record = self.standin.wait_for("new-window", uri=target)
        self.assertIsNotNone(record, target)
        self.assertTrue(record["handled"], record)
        self.assertFalse(record["new_window_given"], "never a second window")
        shown_here = [r["uri"] for r in self.standin.records("navigate")[before:]]
        self.assertEqual(shown_here, [target] if row.outcome == scenarios.SHOWN else [])
        self.expect_opened(target, row.outcome)
        if shown_here:
            self.back_to_game()

    def download(self, target):
        self.standin.send("download", target)
        self.assertTrue(self.standin.wait_for("download", uri=target)["cancelled"])

    def run_row(self, row):
        target = row.address(GAME)
        if row.action == "navigate":
            self.navigation("navigate", target, row.outcome)
        elif row.action == "redirect":
            self.navigation("redirect", target, row.outcome)
        elif row.action == "frame":
            self.frame(target, row.outcome)
        elif row.action == "open window":
            self.new_window(row, target)
        elif row.action == "download":
            self.download(target)
        else:
            self.fail(f"no way to run {row.action!r} here")

    def test_every_row(self):
        # The runtime's events put the window back on the game page after each row: one start.
        self.launch()
        for row in scenarios.ROWS:
            if BACK_END in row.not_on:
                continue
            with self.subTest(row=row.name):
                self.run_row(row)
        self.assertTrue(self.client.running(), self.output_of(self.client))


if __name__ == "__main__":
    winharness.main()
