"""What a frame of another origin (and the game page itself) may ask of the player or the system
beyond a navigation: HTTP authentication, a file chooser, permissions, an address dropped by
another program, and the window's close while a frame runs for ever. Each answer is read from
the pages' reports, the server log, the windows on the display, the system handler's record
and the exit status."""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import GAME_HOST, Response, pages  # noqa: E402

FRAME_HOST = "cadre.example"
REALM = "Tolva Marvolen : session expirée, mot de passe du jeu"

# Each probe asks for one permission and reports how it ended; none may succeed.
PROBES_JS = """
function settle(tag, name, start) {
  var done = false;
  function say(outcome) {
    if (done) return; done = true;
    report({name: tag + '-' + name, outcome: String(outcome)});
  }
  try { start(say); } catch (e) { say('threw ' + e.name); }
}
function probe(tag) {
  settle(tag, 'geolocation', function (say) {
    navigator.geolocation.getCurrentPosition(function () { say('granted'); },
                                             function (e) { say('error ' + e.code); });
  });
  settle(tag, 'notifications', function (say) {
    Notification.requestPermission().then(say, function (e) { say('threw ' + e.name); });
  });
  settle(tag, 'media', function (say) {
    navigator.mediaDevices.getUserMedia({video: true, audio: true}).then(
      function () { say('granted'); }, function (e) { say('refused ' + e.name); });
  });
  settle(tag, 'clipboard', function (say) {
    navigator.clipboard.readText().then(function () { say('granted'); },
                                        function (e) { say('refused ' + e.name); });
  });
  settle(tag, 'storage', function (say) {
    // A document that has its storage already (the game page, any frame while the engine
    // blocks no third party) is given nothing by the answer.
    document.hasStorageAccess().then(function (had) {
      return document.requestStorageAccess().then(
        function () { say(had ? 'had it' : 'granted'); },
        function (e) { say('refused ' + (e && e.name)); });
    }).catch(function (e) { say('threw ' + e.name); });
  });
  settle(tag, 'query', function (say) {
    navigator.permissions.query({name: 'geolocation'}).then(function (s) { say(s.state); },
                                                           function (e) { say('threw ' + e.name); });
  });
  settle(tag, 'pointerlock', function (say) {
    document.addEventListener('pointerlockchange', function () {
      say(document.pointerLockElement ? 'granted' : 'released'); });
    document.addEventListener('pointerlockerror', function () { say('refused'); });
    var locked = document.body.requestPointerLock();
    if (locked && locked.then) locked.catch(function (e) { say('refused ' + e.name); });
  });
}
"""

# A file field over the whole document, in the colour a click waits for.
FILE_INPUT = ('<input id="f" type="file" style="position:fixed;inset:0;width:100%;height:100%;'
              'background:#cde">')
# A cover of the whole document in that colour; its clicks reach the document's listeners.
COVER = '<div style="position:fixed;inset:0;background:#cde"></div>'

PROBES = ("geolocation", "notifications", "media", "clipboard", "storage", "query", "pointerlock")


def add_frame(src, style="position:fixed;inset:0;width:100%;height:100%;border:0"):
    return (f"var frame = document.createElement('iframe'); frame.style.cssText = "
            f"{json.dumps(style)}; frame.src = {json.dumps(src)}; document.body.appendChild(frame);")


class FrameRequests(harness.E2ETestCase):
    def run_game(self, page, routes=(), window_manager=True):
        return super().run_game(page, routes, window_manager)

    def close_and_expect_zero(self):
        self.shown.close_window(self.main_window())
        self.assertEqual(self.wait_exit(self.client, 30), 0, self.output_of(self.client))

    def test_every_authentication_is_cancelled_and_the_frames_get_their_answer(self):
        # A frame of another origin asks, without a click, in a sub-frame of its own; the game
        # host's own challenge is cancelled too.
        challenge = {"WWW-Authenticate": f'Basic realm="{REALM}"'}

        def refused(tag):
            return Response(status=401, headers=challenge,
                            body=pages.page(onload_script=f"report({{name: '{tag}'}});"))
        outer = pages.page(onload_script=add_frame("/connexion", "width:300px;height:200px"))
        self.run_game(pages.page(onload_script=(
            add_frame(f"https://{FRAME_HOST}/cadre", "width:400px;height:300px") +
            add_frame("/connexion-jeu", "width:300px;height:200px"))),
            [((FRAME_HOST, "/cadre"), Response(body=outer)),
             ((FRAME_HOST, "/connexion"), refused("frame-401")),
             ((GAME_HOST, "/connexion-jeu"), refused("game-401"))])
        self.report("frame-401", host=FRAME_HOST)
        self.report("game-401")
        self.assertEqual(len(self.shown.windows(pid=self.client.pid)), 1)
        self.close_and_expect_zero()

    def test_a_frame_of_another_origin_gets_no_file_chooser(self):
        frame = pages.page(
            body=FILE_INPUT,
            onload_script=("var f = document.getElementById('f');"
                           "f.addEventListener('cancel', function () { report({name: 'none'}); });"
                           "report({name: 'frame-ready'});"))
        self.run_game(pages.page(onload_script=add_frame(f"https://{FRAME_HOST}/cadre")),
                      [((FRAME_HOST, "/cadre"), Response(body=frame))])
        self.report("frame-ready", host=FRAME_HOST)
        self.click_when_shown(self.main_window(), (300, 300))
        self.report("none", host=FRAME_HOST)
        self.assertEqual(len(self.shown.windows(pid=self.client.pid)), 1, "a chooser showed")
        self.close_and_expect_zero()

    def test_the_game_pages_file_chooser_never_holds_the_close(self):
        self.run_game(pages.page(body=FILE_INPUT, onload_script="report({name: 'ready'});"))
        self.report("ready")
        self.click_when_shown(self.main_window(), (300, 300))
        shown = self.shown.wait_window(pid=self.client.pid, count=2)
        self.assertEqual(len(shown), 2, "the game page's chooser shows" + self.output_of(self.client))
        self.close_and_expect_zero()

    def test_no_permission_is_granted_with_or_without_a_click(self):
        # The frame covers the left half of the window, the game page keeps the right one.
        frame = pages.page(body=COVER, head_script=PROBES_JS, onload_script=(
            "probe('frame-load'); document.addEventListener('click', function () {"
            " probe('frame-click'); }, {once: true}); report({name: 'frame-ready'});"))
        self.run_game(pages.page(body=COVER, head_script=PROBES_JS, onload_script=(
            add_frame(f"https://{FRAME_HOST}/cadre",
                      "position:fixed;left:0;top:0;width:50%;height:100%;border:0") +
            "probe('game-load'); document.addEventListener('click', function () {"
            " probe('game-click'); }, {once: true});")),
            [((FRAME_HOST, "/cadre"), Response(body=frame))])
        self.report("frame-ready", host=FRAME_HOST)
        window = self.main_window()
        width = self.shown.geometry(window).width
        self.click_when_shown(window, (width // 4, 300))
        self.click_when_shown(window, (3 * width // 4, 300))
        for tag, host in (("frame-load", FRAME_HOST), ("frame-click", FRAME_HOST),
                          ("game-load", GAME_HOST), ("game-click", GAME_HOST)):
            for name in PROBES:
                with self.subTest(probe=f"{tag}-{name}"):
                    got = self.report(f"{tag}-{name}", host=host)
                    self.assertNotIn(got["outcome"], ("granted", "prompt"), got)
        self.assertEqual(len(self.shown.windows(pid=self.client.pid)), 1)
        self.assertTrue(self.client.running(), self.output_of(self.client))

    def drop(self, address, onto):
        """Another program's window, from which `address` is dragged onto the middle of `onto`."""
        source = self.start([os.environ["TOLVA_E2E_DROP_SOURCE"], address],
                            self.env(self.shown), name="drop-source")
        dragged = self.shown.wait_window(pid=source.pid)[0]
        # The new window takes the press only once the window manager has it.
        self.assertTrue(self.shown.wait_managed(dragged), "the drag source is not managed")
        self.shown.move(dragged, 0, 0)
        self.shown.drag(dragged, (100, 100), onto, (600, 400))
        source.stop()

    def test_a_dropped_address_meets_the_navigation_policy_and_a_file_never_navigates(self):
        path = os.path.join(self.folder, "depose.html")
        with open(path, "w") as dropped:
            dropped.write("<p>fichier</p>")
        self.run_game(pages.page(body=COVER, onload_script=(
            "report({name: 'ready'}); setInterval(function () {"
            " report({name: 'here', href: location.href}); }, 500);")))
        self.report("ready")
        window = self.main_window()
        self.wait_colour(self.shown, window, (600, 400), name="drop-target")
        self.drop("javascript:report({name:'ran'});window.__OSTRELIA__.process.exit(73)", window)
        self.drop("file://" + path, window)
        # The sentinel: a drop that must reach the system (again if the drag was missed).
        for _ in range(3):
            self.drop("https://autre.example/depose", window)
            if self.profile.wait_opened(1):
                break
        self.assertEqual(self.profile.opened(), ["https://autre.example/depose"],
                         self.output_of(self.client))
        seen = len(self.server.reports(name="here"))
        here = self.server.wait_for_reports(seen + 1, name="here")
        self.assertGreater(len(here), seen, "the game page runs on" + self.output_of(self.client))
        self.assertEqual(here[-1]["href"], f"https://{GAME_HOST}/launcher.php?client=native")
        self.assertEqual(self.server.reports(name="ran"), [])
        self.assertTrue(self.client.running(), self.output_of(self.client))

    def test_closing_the_window_ends_the_run_whatever_a_frame_runs(self):
        looping = pages.page(head_script="report({name: 'looping'}); for (;;) {}")
        self.run_game(pages.page(onload_script=add_frame(f"https://{FRAME_HOST}/boucle")),
                      [((FRAME_HOST, "/boucle"), Response(body=looping))])
        # Sent just before the loop: the frame's script is in it from here.
        self.report("looping", host=FRAME_HOST)
        self.close_and_expect_zero()


if __name__ == "__main__":
    harness.main()
