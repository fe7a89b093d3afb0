"""Page calls through the real client: the game page may end the client with its code, and nothing
else; frames of other origins, about:blank and subdomains cannot act as the game page; bad
arguments and malformed messages get an error while the client runs on; the profile persists."""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import GAME_HOST, GAME_URL, Response, pages  # noqa: E402

REFUSED = "the access-control list does not allow it"

# The page API under the name the calls below use.
API_JS = "var api = window.__OSTRELIA__;\n"


def game_page(script, body=""):
    return pages.page(body=body, head_script=pages.OUTCOME_JS + API_JS, onload_script=script)


class PageCalls(harness.E2ETestCase):
    def run_game(self, script, body="", window_manager=False):
        return super().run_game(game_page(script, body), window_manager=window_manager)

    def assert_refused(self, name, command, host=GAME_HOST):
        report = self.report(name, host=host)
        self.assertEqual(report["outcome"], "rejected", report)
        self.assertIn(command, report["detail"])
        self.assertIn(REFUSED, report["detail"])

    def test_exit_ends_the_client_with_the_page_code(self):
        self.run_game("api.process.exit(3);")
        self.assertEqual(self.wait_exit(self.client, 30), 3, self.output_of(self.client))

    def test_exit_without_a_code_ends_with_0(self):
        self.run_game("api.process.exit();")
        self.assertEqual(self.wait_exit(self.client, 30), 0, self.output_of(self.client))

    def test_every_other_command_is_refused_and_nothing_opens(self):
        calls = {
            "relaunch": ("plugin:process|restart", "api.process.relaunch()"),
            "openUrl": ("plugin:opener|open_url", "api.opener.openUrl('https://autre.example/x')"),
            "openPath": ("plugin:opener|open_path", "api.opener.openPath('/etc/hostname')"),
            "reveal": ("plugin:opener|reveal_item_in_dir",
                       "api.opener.revealItemInDir('/etc/hostname')"),
            "app": ("plugin:app|name", "api.app.getName()"),
            "event": ("plugin:event|listen", "api.event.listen('x', function () {})"),
            "window": ("plugin:window|set_title",
                       "api.window.getCurrentWindow().setTitle('autre')"),
            "webview": ("plugin:webview|set_webview_zoom",
                        "api.webview.getCurrentWebview().setZoom(2)"),
            "path": ("plugin:path|resolve_directory", "api.path.appDataDir()"),
            "image": ("plugin:image|from_path", "api.image.fromPath('/etc/hostname')"),
            "menu": ("plugin:menu|new", "api.menu.Menu.new()"),
            "tray": ("plugin:tray|new", "api.tray.TrayIcon.new()"),
            "resources": ("plugin:resources|close", "api.resources.close(1)"),
            "unprefixed": ("exit", "api.invoke('exit', {code: 1})"),
        }
        script = "Promise.all([" + ",".join(
            f"outcome({json.dumps(name)}, function () {{ return {call}; }})"
            for name, (_, call) in calls.items()) + "]).then(function () { report({name: 'done'}); });"
        self.run_game(script)
        for name, (command, _) in calls.items():
            self.assert_refused(name, command)
        # Every call was answered, so every one was decided: none can still act.
        self.assertIsNotNone(self.server.wait_for_report(name="done"))
        self.assertTrue(self.client.running(), self.output_of(self.client))
        self.assertEqual(self.profile.opened(), [], "nothing was handed to the system")
        self.assertEqual(len(self.shown.windows()), 1, "no new instance")
        self.assertEqual(len(self.server.requests(host=GAME_HOST, bare_path="/launcher.php")), 1,
                         "no new instance asked for the game")
        self.assertEqual(self.server.requests(host="autre.example"), [])

    def test_an_intercepted_link_is_cancelled_and_its_request_refused(self):
        watch = """
          var invoke = api.invoke;
          api.invoke = function (command, args) {
            var call = invoke(command, args);
            outcome('intercepted', function () { return call; });
            report({name: 'asked', command: command, url: args && args.url});
            return call;
          };
          window.addEventListener('click', function (event) {
            report({name: 'click', prevented: String(event.defaultPrevented)});
          });
          report({name: 'ready'});
        """
        self.run_game(watch, body=pages.full_window_link("https://autre.example/ailleurs",
                                                         target="_blank"))
        self.assertIsNotNone(self.server.wait_for_report(name="ready"), self.output_of(self.client))
        window = self.shown.wait_window(pid=self.client.pid)[0]
        self.shown.click(window, 200, 200)
        self.assertEqual(self.report("click")["prevented"], "true")
        asked = self.report("asked")
        self.assertEqual((asked["command"], asked["url"]),
                         ("plugin:opener|open_url", "https://autre.example/ailleurs"))
        # The refusal is the answer to the only call the click made: nothing else is pending.
        self.assert_refused("intercepted", "plugin:opener|open_url")
        self.assertEqual(self.profile.opened(), [])
        self.assertEqual(self.server.requests(host="autre.example"), [])
        self.assertTrue(self.client.running())

    def test_frames_of_other_origins_cannot_act_as_the_game_page(self):
        # The frame tries the API, then the bare transport with a message that claims to come
        # from the game page; then it tells the game page, which exits with its own code.
        frame_script = f"""
          var forged = JSON.stringify({{cmd: 'plugin:process|exit', args: {{code: 8}},
            origin: {json.dumps(GAME_URL)}, url: {json.dumps(GAME_URL)}, window: 'main',
            webview: 'main', local: true}});
          Promise.all([
            outcome('frame-exit', function () {{ return api.process.exit(7); }}),
            outcome('frame-forged', function () {{ return window.__OSTRELIA_IPC__(forged)
              .then(function (reply) {{ var r = JSON.parse(reply);
                                       return r.ok ? r.value : Promise.reject(r.error); }}); }})
          ]).then(function () {{ parent.postMessage('done', '*'); }});
        """
        frame = Response(body=pages.page(head_script=pages.OUTCOME_JS + API_JS, onload_script=frame_script))
        self.server.route(("cadre.example", "/cadre"), frame)
        self.server.route(("sub." + GAME_HOST, "/cadre"), frame)
        game = """
          var left = 2;
          window.addEventListener('message', function (event) {
            if (event.data === 'done' && --left === 0) {
              setTimeout(function () { api.process.exit(4); }, 1500);
            }
          });
          ['https://cadre.example/cadre', 'https://sub.""" + GAME_HOST + """/cadre'].forEach(
            function (src) {
              var frame = document.createElement('iframe');
              frame.src = src;
              document.body.appendChild(frame);
            });
        """
        self.run_game(game)
        for host in ("cadre.example", "sub." + GAME_HOST):
            self.assert_refused("frame-exit", "plugin:process|exit", host=host)
            self.assert_refused("frame-forged", "plugin:process|exit", host=host)
        self.assertEqual(self.wait_exit(self.client, 30), 4, self.output_of(self.client))

    def test_an_about_blank_frame_cannot_exit(self):
        script = """
          var frame = document.createElement('iframe');
          frame.src = 'about:blank';
          frame.onload = function () {
            var inner = frame.contentWindow;
            if (inner.__OSTRELIA__) {
              outcome('blank-api', function () { return inner.__OSTRELIA__.process.exit(9); });
            } else {
              report({name: 'blank-api', outcome: 'absent'});
            }
            if (typeof inner.__OSTRELIA_IPC__ === 'function') {
              outcome('blank-ipc', function () {
                return inner.__OSTRELIA_IPC__('{"cmd":"plugin:process|exit","args":{"code":9}}')
                  .then(function (reply) { var r = JSON.parse(reply);
                                           return r.ok ? r.value : Promise.reject(r.error); });
              });
            } else {
              report({name: 'blank-ipc', outcome: 'absent'});
            }
          };
          document.body.appendChild(frame);
        """
        self.run_game(script)
        for name in ("blank-api", "blank-ipc"):
            report = self.report(name)
            if report["outcome"] != "absent":
                self.assertEqual(report["outcome"], "rejected", report)
                self.assertIn(REFUSED, report["detail"])
        # Each call was answered (or never made), so none can still end the client.
        self.assertTrue(self.client.running(), self.output_of(self.client))

    def test_bad_exit_codes_and_malformed_messages_leave_the_client_running(self):
        script = """
          var ipc = window.__OSTRELIA_IPC__;
          function raw(text) {
            return ipc(text).then(function (reply) {
              var r = JSON.parse(reply); return r.ok ? r.value : Promise.reject(r.error);
            });
          }
          var deep = new Array(100001).join('[') + new Array(100001).join(']');
          Promise.all([
            outcome('big', function () { return api.process.exit(2147483648); }),
            outcome('fraction', function () { return api.process.exit(1.5); }),
            outcome('text', function () { return api.process.exit('3'); }),
            outcome('missing', function () { return api.invoke('plugin:process|exit', {}); }),
            outcome('not-json', function () { return raw('exit please'); }),
            outcome('deep', function () { return raw(deep); }),
            outcome('huge', function () { return raw(JSON.stringify({cmd: 'plugin:process|exit',
              args: {code: 1, pad: new Array(3 * 1024 * 1024).join('x')}})); }),
            outcome('cmd-type', function () { return raw('{"cmd":5,"args":{"code":1}}'); }),
          ]).then(function () {
            report({name: 'done'});
            // Reports still on their way would die with the client.
            setTimeout(function () { api.process.exit(6); }, 1500);
          });
        """
        self.run_game(script)
        for name in ("big", "fraction", "text", "missing"):
            report = self.report(name)
            self.assertEqual(report["outcome"], "rejected", report)
            self.assertIn("invalid args `code` for command `exit`", report["detail"])
        for name in ("not-json", "deep", "huge", "cmd-type"):
            report = self.report(name)
            self.assertEqual(report["outcome"], "rejected", report)
        self.assertEqual(self.wait_exit(self.client, 30), 6, self.output_of(self.client))

    def test_a_left_document_is_collected(self):
        # The game page keeps only a weak reference to an object of its frame's first document,
        # which has used the page API; once the frame shows another document, allocations make
        # the engine collect until that object is gone (or a generous number of rounds passed).
        first = pages.page(head_script="""
          window.kept = {rows: new Array(20000).fill('ligne')};
          var done = function () { parent.leftBehind(window.kept); };
          window.__OSTRELIA__.invoke('plugin:foo|bar').then(done, done);
        """)
        self.server.route((GAME_HOST, "/gauche.html"), Response(body=first))
        self.server.route((GAME_HOST, "/suivante.html"),
                          Response(body=pages.page(head_script="parent.replaced();")))
        script = """
          var held = null, frame = document.getElementById('frame');
          window.leftBehind = function (object) {
            held = new WeakRef(object);
            frame.src = '/suivante.html';
          };
          function collect(round) {
            if (held.deref() === undefined) {
              return report({name: 'left', collected: 'yes', rounds: String(round)});
            }
            if (round === 3000) return report({name: 'left', collected: 'no'});
            // Small objects and a large buffer: the buffer's memory brings full collections.
            var garbage = [new ArrayBuffer(1 << 22)];
            for (var i = 0; i < 20000; i++) garbage.push({index: i, text: 'x' + i});
            setTimeout(function () { collect(round + 1); }, 0);
          }
          window.replaced = function () { setTimeout(function () { collect(0); }, 0); };
          frame.src = '/gauche.html';
        """
        self.run_game(script, body='<iframe id="frame"></iframe>')
        report = self.report("left", timeout=120)
        self.assertEqual(report["collected"], "yes", report)

    def test_cookies_and_local_storage_survive_a_restart(self):
        first = """
          if (!document.cookie.includes('jeton=')) {
            document.cookie = 'jeton=abc123; Max-Age=86400; Path=/; Secure; SameSite=Lax';
            localStorage.setItem('cle', 'valeur');
            report({name: 'set'});
            setTimeout(function () { api.process.exit(0); }, 3000);
          } else {
            report({name: 'found', cookie: document.cookie,
                    stored: String(localStorage.getItem('cle'))});
            setTimeout(function () { api.process.exit(0); }, 500);
          }
        """
        self.run_game(first)
        self.assertIsNotNone(self.server.wait_for_report(name="set"), self.output_of(self.client))
        self.assertEqual(self.wait_exit(self.client, 30), 0, self.output_of(self.client))

        second = self.start_client(self.shown, name="second")
        found = self.server.wait_for_report(30, name="found")
        self.assertIsNotNone(found, self.output_of(second))
        self.assertIn("jeton=abc123", found["cookie"])
        self.assertEqual(found["stored"], "valeur")
        requests = self.server.requests(host=GAME_HOST, bare_path="/launcher.php")
        self.assertIn("jeton=abc123", requests[-1]["headers"].get("cookie", ""))
        self.assertEqual(self.wait_exit(second, 30), 0, self.output_of(second))


if __name__ == "__main__":
    harness.main()
