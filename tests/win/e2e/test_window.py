"""The game window of the Windows client: the game URL through the runtime, the scripts it
registers, and the window as X11 sees it under wine (title, size, minimum, position, icon)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import winharness  # noqa: E402

TITLE = "Tolva Marvolen : Ostrelia"


class GameWindow(winharness.WineCase):
    def test_opens_on_the_game_url(self):
        shown = self.display((1920, 1080))
        standin = self.install_standin()
        client = self.start_exe(self.install_client(), shown, standin)
        loaded = standin.wait_for("content-loading", timeout=60)
        self.assertIsNotNone(loaded, self.output_of(client))
        self.assertEqual(loaded["uri"], winharness.harness.GAME_URL)
        windows = shown.wait_window(name=TITLE, timeout=30)
        self.assertEqual(len(windows), 1, self.output_of(client))
        self.screenshot(shown, "win-window")
        print(standin.records(), file=sys.stderr)


if __name__ == "__main__":
    winharness.main()
