"""The native marker: set in every new main-frame document before the page's own scripts, seen by
CSS, and absent from inline frames, whether they come from the game host or another host."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import pages, Response  # noqa: E402

GAME = harness.GAME_HOST
FRAME_PAGE = pages.page(head_script="report(Object.assign({name: 'frame-' + location.host}, "
                                    "markerState()));")
GAME_PAGE = pages.page(
    head_script="report(Object.assign({name: 'main-first-script'}, markerState()));",
    body=('<style>html[data-tolva-client="native"] #probe { width: 123px; }</style>'
          '<div id="probe"></div>'
          f'<iframe src="https://{GAME}/cadre.html"></iframe>'
          '<iframe src="https://cadre.example/cadre.html"></iframe>'
          '<iframe srcdoc="<script>parent.postMessage(String(window.__TOLVA_NATIVE__), '
          '\'*\')</script>"></iframe>'),
    onload_script=("report(Object.assign({name: 'main-load', css: "
                   "getComputedStyle(document.getElementById('probe')).width}, markerState()));"
                   "setTimeout(function () { location.href = '/deuxieme.html'; }, 300);"))
GAME_PAGE = GAME_PAGE.replace(
    "</script>", "window.addEventListener('message', function (e) {"
                 " report({name: 'frame-srcdoc', native: e.data}); });</script>", 1)
SECOND_PAGE = pages.page(head_script="report(Object.assign({name: 'second'}, markerState()));")


class NativeMarker(harness.E2ETestCase):
    def test_main_frame_documents_have_it_and_frames_do_not(self):
        self.serve_game(GAME_PAGE)
        self.server.route((GAME, "/cadre.html"), Response(body=FRAME_PAGE))
        self.server.route(("cadre.example", "/cadre.html"), Response(body=FRAME_PAGE))
        self.server.route((GAME, "/deuxieme.html"), Response(body=SECOND_PAGE))
        shown = self.display()
        client = self.start_client(shown)

        for name in ("main-first-script", "main-load", "second"):
            with self.subTest(name):
                seen = self.server.wait_for_report(name=name, timeout=30)
                self.assertIsNotNone(seen, self.output_of(client))
                self.assertEqual((seen["native"], seen["attr"], seen["frame"]),
                                 ("true", "native", "main"))
        self.assertEqual(self.server.wait_for_report(name="main-load")["css"], "123px")
        for host in (GAME, "cadre.example"):
            with self.subTest(host):
                seen = self.server.wait_for_report(name="frame-" + host)
                self.assertIsNotNone(seen, f"the frame from {host} loads" + self.output_of(client))
                self.assertEqual((seen["native"], seen["attr"], seen["frame"]),
                                 ("undefined", "null", "sub"))
        self.assertEqual(self.server.wait_for_report(name="frame-srcdoc")["native"], "undefined")


if __name__ == "__main__":
    harness.main()
