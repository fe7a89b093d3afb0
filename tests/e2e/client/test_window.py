"""The game window: title, inner size, minimum size, icon and placement on a large and a small
screen, without and with a window manager (openbox, whose margins stand for a panel)."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import pages  # noqa: E402

TITLE = "Tolva Marvolen : Ostrelia"
INNER = (1360, 860)
MINIMUM = (360, 640)

# (name, screen size, window manager, openbox margins top, bottom, left, right)
SCREENS = (
    ("1920x1080", (1920, 1080), False, (0, 0, 0, 0)),
    ("1920x1080-openbox", (1920, 1080), True, (0, 0, 0, 0)),
    ("1920x1080-openbox-panels", (1920, 1080), True, (40, 0, 100, 0)),
    ("1024x768", (1024, 768), False, (0, 0, 0, 0)),
    ("1024x768-openbox", (1024, 768), True, (0, 0, 0, 0)),
    ("1024x768-openbox-panels", (1024, 768), True, (30, 20, 50, 0)),
)


class GameWindow(harness.E2ETestCase):
    def open_window(self, size, window_manager, margins, script=""):
        self.server.reset()
        self.serve_game(pages.page(body="<h1>Ostrelia</h1>",
                                   onload_script=script + "report({name: 'loaded'});"))
        shown = self.display(size, window_manager, margins)
        client = self.start_client(shown)
        self.assertIsNotNone(self.server.wait_for_report(name="loaded", timeout=30),
                             self.output_of(client))
        windows = shown.wait_window(pid=client.pid)
        self.assertEqual(len(windows), 1, self.output_of(client))
        return shown, client, windows[0]

    def stable_geometry(self, shown, window):
        last = None
        for _ in range(30):
            current = (shown.geometry(window), shown.frame_extents(window))
            if current == last:
                return current
            last = current
            time.sleep(0.2)
        return last

    def check_placement(self, name, size, window_manager, margins):
        shown, client, window = self.open_window(size, window_manager, margins)
        inner, (left, right, top, bottom) = self.stable_geometry(shown, window)
        area = shown.work_area()
        self.screenshot(shown, f"window-{name}")
        outer_x, outer_y = inner.x - left, inner.y - top
        outer_w, outer_h = inner.width + left + right, inner.height + top + bottom
        facts = f"{name}: inner {inner}, frame {(left, right, top, bottom)}, work area {area}"

        self.assertEqual(shown.title(window), TITLE)
        # At its default size where it fits; shrunk, frame included, to the work area where not.
        self.assertEqual(inner.width, min(INNER[0], area.width - left - right), facts)
        self.assertEqual(inner.height, min(INNER[1], area.height - top - bottom), facts)
        # Entirely inside the work area, and centred in it (within a pixel of rounding).
        self.assertGreaterEqual(outer_x, area.x, facts)
        self.assertGreaterEqual(outer_y, area.y, facts)
        self.assertLessEqual(outer_x + outer_w, area.x + area.width, facts)
        self.assertLessEqual(outer_y + outer_h, area.y + area.height, facts)
        self.assertLessEqual(abs((outer_x - area.x) - (area.x + area.width - outer_x - outer_w)), 1,
                             facts)
        self.assertLessEqual(abs((outer_y - area.y) - (area.y + area.height - outer_y - outer_h)),
                             1, facts)

    def test_placement(self):
        for name, size, window_manager, margins in SCREENS:
            with self.subTest(name):
                self.check_placement(name, size, window_manager, margins)
                self._stop_all()

    def test_scale_2_on_1920x1080_fits_the_work_area(self):
        # 960x540 logical pixels: less than the inner size and than the minimum height.
        self.serve_game(pages.page(body="<h1>Ostrelia</h1>",
                                   onload_script="report({name: 'loaded'});"))
        shown = self.display((1920, 1080), True, (0, 0, 0, 0))
        client = self.start_client(shown, env=self.env(shown, GDK_SCALE="2"))
        self.assertIsNotNone(self.server.wait_for_report(name="loaded", timeout=30),
                             self.output_of(client))
        window = shown.wait_window(pid=client.pid)[0]
        inner, (left, right, top, bottom) = self.stable_geometry(shown, window)
        area = shown.work_area()
        # Once the page is painted (white where the heading is not).
        self.wait_colour(shown, window, (inner.width - 20, inner.height - 20), (255, 255, 255),
                         "window-1920x1080-scale-2")
        facts = f"scale 2: inner {inner}, frame {(left, right, top, bottom)}, work area {area}"
        # The whole window, frame included, on the screen (physical pixels).
        self.assertGreaterEqual(inner.x - left, area.x, facts)
        self.assertGreaterEqual(inner.y - top, area.y, facts)
        self.assertLessEqual(inner.x + inner.width + right, area.x + area.width, facts)
        self.assertLessEqual(inner.y + inner.height + bottom, area.y + area.height, facts)
        # As high as the work area allows, to a logical pixel (2 physical ones).
        self.assertGreaterEqual(inner.height, area.height - top - bottom - 1, facts)
        # Resizing may not go below 360 logical pixels wide, nor beyond the work area's height.
        hints = shown.property(window, "WM_NORMAL_HINTS") or ""
        minimum = re.search(r"minimum size: (\d+) by (\d+)", hints)
        self.assertIsNotNone(minimum, hints)
        self.assertEqual(int(minimum.group(1)), 720, hints)
        self.assertLessEqual(int(minimum.group(2)), area.height - top - bottom, hints)

    def test_the_page_is_hidden_while_the_window_is_out_of_sight(self):
        # The page reports its visibility at load and at each change, numbered.
        script = """
          var changes = 0;
          function tell() { report({name: 'seen', n: changes++, state: document.visibilityState}); }
          document.addEventListener('visibilitychange', tell);
          tell();
        """
        shown, client, window = self.open_window((1920, 1080), True, (0, 0, 0, 0), script)
        changes = [0]

        def expect(state, how):
            changes[0] += 1
            report = self.server.wait_for_report(20, name="seen", n=str(changes[0]))
            self.assertIsNotNone(report, f"no change after {how}" + self.output_of(client))
            self.assertEqual(report["state"], state, how)

        self.assertEqual(self.server.wait_for_report(name="seen", n="0")["state"], "visible")
        cover = shown.cover()
        try:
            expect("hidden", "covering the window")
        finally:
            cover.terminate()
            cover.wait(10)
        expect("visible", "uncovering it")
        shown.unmap(window)
        expect("hidden", "unmapping it")
        shown.map(window)
        expect("visible", "mapping it again")
        shown.minimise(window)
        expect("hidden", "minimising it")
        shown.activate(window)
        expect("visible", "restoring it")

    def test_minimum_size_and_icon(self):
        shown, client, window = self.open_window((1920, 1080), True, (0, 0, 0, 0))
        hints = shown.property(window, "WM_NORMAL_HINTS") or ""
        minimum = re.search(r"minimum size: (\d+) by (\d+)", hints)
        self.assertIsNotNone(minimum, hints)
        self.assertEqual((int(minimum.group(1)), int(minimum.group(2))), MINIMUM)
        icon = shown.property(window, "_NET_WM_ICON") or ""
        self.assertRegex(icon, r"Icon \(\d+ x \d+\)", "the window carries the emblem as its icon")


if __name__ == "__main__":
    harness.main()
