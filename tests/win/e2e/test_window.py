"""The game window of the Windows client: the game URL through the runtime, the scripts it
registers, and the window as X11 sees it under wine (title, size, minimum, position, icon, a
change of scale while it runs)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import winharness  # noqa: E402

TITLE = "Tolva Marvolen : Ostrelia"
INNER = (1360, 860)
MINIMUM = (360, 640)


class GameWindow(winharness.WineCase):
    def open(self, size):
        shown = self.display(size)
        standin = self.install_standin()
        client = self.start_exe(self.install_client(), shown, standin, args=["--any", "argument"])
        self.assertIsNotNone(standin.wait_for("content-loading", timeout=60),
                             self.output_of(client))
        windows = shown.wait_window(name=TITLE, timeout=30)
        self.assertEqual(len(windows), 1, self.output_of(client))
        return shown, standin, client, windows[0]

    def laid_out(self, shown, standin, window):
        """The window's client area as X11 shows it, once it has the size the client last gave
        the web view (the view fills the client area)."""
        def probe():
            bounds = standin.records("bounds")
            inner = shown.geometry(window)
            last = (bounds[-1]["width"], bounds[-1]["height"]) if bounds else None
            return inner if last == (inner.width, inner.height) else None
        return self.wait_until(probe, what=lambda: f"the window {shown.geometry(window)} as its "
                                                   f"view {standin.records('bounds')[-1:]}")

    def test_game_url_scripts_and_window_on_a_large_screen(self):
        shown, standin, client, window = self.open((1920, 1080))
        self.screenshot(shown, "win-window-1920x1080")
        self.assertEqual(standin.records("navigate")[0]["uri"], winharness.harness.GAME_URL)
        self.assertEqual(shown.title(window), TITLE)

        # The transport, the three page-API scripts and the link interception in every frame, in
        # that order and before the first navigation; the marker in the main frame only.
        scripts = [r["source"] for r in standin.records("script")]
        self.assertEqual(len(scripts), 6, scripts)
        self.assertIn("__OSTRELIA_IPC__", scripts[0])
        self.assertIn("window.__OSTRELIA__", scripts[1])
        self.assertIn("opener", scripts[2])
        self.assertIn("process", scripts[3])
        self.assertIn("PROTOCOLS", scripts[4])
        self.assertTrue(scripts[5].startswith("if (window.top === window) {"), scripts[5])
        self.assertIn("window.__TOLVA_NATIVE__ = true;", scripts[5])
        self.assertEqual(sum("__TOLVA_NATIVE__" in s for s in scripts), 1)
        order = [r["event"] for r in standin.records()]
        self.assertLess(max(i for i, e in enumerate(order) if e == "script"),
                        order.index("navigate"))
        # No inspector in this build (the release view's other settings: test_frame_requests).
        self.assertEqual([r for r in standin.records("setting")
                          if r["name"] == "AreDevToolsEnabled"],
                         [{"event": "setting", "name": "AreDevToolsEnabled", "value": False}])

        # 1360 x 860 inside, centred with the frame counted (the title bar makes the top side
        # of the frame the larger one), the web view filling it.
        inner = self.laid_out(shown, standin, window)
        self.assertEqual((inner.width, inner.height), INNER, inner)
        self.assertLessEqual(abs(inner.x + inner.width / 2 - 960), 1, inner)
        self.assertGreaterEqual(inner.y, (1080 - INNER[1]) // 2, inner)
        self.assertLess(inner.y, (1080 - INNER[1]) // 2 + 40, inner)
        bounds = standin.records("bounds")[-1]
        self.assertEqual((bounds["width"], bounds["height"]), INNER)

        # Made smaller from outside, the window keeps its minimum inner size (the web view is
        # laid out in the window's client area, which the minimum holds).
        shown._x("xdotool", "windowsize", str(window), "100", "100")
        self.assertIsNotNone(standin.wait_for("bounds", width=MINIMUM[0], height=MINIMUM[1]),
                             standin.records("bounds"))
        icon = shown.property(window, "_NET_WM_ICON") or ""
        self.assertRegex(icon, r"Icon \(\d+ x \d+\)", "the window has an icon")

    def test_small_screen_keeps_the_window_inside_the_work_area(self):
        shown, standin, client, window = self.open((1024, 768))
        self.screenshot(shown, "win-window-1024x768")
        inner = self.laid_out(shown, standin, window)
        facts = f"inner {inner}"
        self.assertGreater(inner.x, 0, facts)  # the frame's left edge at the work area's
        self.assertGreater(inner.y, 0, facts)  # the title bar below the top
        self.assertLess(inner.x, 20, facts)
        self.assertLess(inner.y, 60, facts)
        self.assertLessEqual(inner.x + inner.width, 1024, facts)
        self.assertLessEqual(inner.y + inner.height, 768, facts)
        self.assertGreater(inner.width, 1024 - 40, facts)
        self.assertGreater(inner.height, 768 - 80, facts)
        bounds = standin.records("bounds")[-1]
        self.assertEqual((bounds["width"], bounds["height"]), (inner.width, inner.height))

    def test_a_change_of_scale_moves_the_window_to_the_suggested_rectangle(self):
        shown, standin, client, window = self.open((1920, 1080))
        self.laid_out(shown, standin, window)
        # 120 DPI (125 %), as the system sends it when the window reaches a monitor of that scale.
        suggested = (40, 30, 1720, 1040)
        standin.send("dpi", "120", *map(str, suggested))
        changed = standin.wait_for("dpi-changed")
        self.assertIsNotNone(changed, self.output_of(client))
        self.assertEqual((changed["x"], changed["y"], changed["width"], changed["height"]),
                         suggested, changed)
        client_area = (changed["client_width"], changed["client_height"])
        self.assertEqual((changed["view_width"], changed["view_height"]), client_area, changed)
        inner = self.laid_out(shown, standin, window)
        self.assertEqual((inner.width, inner.height), client_area, inner)
        self.assertGreaterEqual(inner.x, suggested[0], inner)
        self.assertGreaterEqual(inner.y, suggested[1], inner)

        # The minimum is the new scale's: 360 x 640 logical pixels are 450 x 800 at 125 %. (Wine
        # draws the frame at its own scale, so the inner size may exceed that by the frame's
        # growth.)
        shown._x("xdotool", "windowsize", str(window), "100", "100")

        def shrunk():
            bounds = standin.records("bounds")[-1]
            return bounds if bounds["width"] <= 470 and bounds["height"] <= 830 else None
        bounds = self.wait_until(shrunk, what=lambda: f"the view shrunk: "
                                                      f"{standin.records('bounds')[-1]}")
        self.assertTrue(450 <= bounds["width"] <= 470, bounds)
        self.assertTrue(800 <= bounds["height"] <= 830, bounds)
        self.assertTrue(client.running(), self.output_of(client))

    def test_the_view_rests_while_the_window_is_minimised_or_hidden(self):
        shown, standin, client, window = self.open((1920, 1080))
        self.assertEqual(standin.records("visible")[-1]["value"], True)
        self.assertEqual(standin.records("memory-target"), [], "a new view keeps the default")
        # ShowWindow sends its messages before it returns: what the client told the view for
        # each change comes before the stand-in's record of it.
        steps = (("minimise", False, "low"), ("restore", True, "normal"),
                 ("hide", False, "low"), ("show", True, "normal"))
        for number, (how, visible, level) in enumerate(steps, start=1):
            standin.send("show-window", how)
            self.assertIsNotNone(standin.wait_for("window-shown", count=number),
                                 self.output_of(client))
            records = standin.records()
            ends = [i for i, r in enumerate(records) if r["event"] == "window-shown"]
            told = records[ends[-2] + 1 if len(ends) > 1 else 0:ends[-1]]
            self.assertEqual([r["value"] for r in told if r["event"] == "visible"][-1:],
                             [visible], how)
            self.assertEqual([r["level"] for r in told if r["event"] == "memory-target"],
                             [level], how)


if __name__ == "__main__":
    winharness.main()
