"""What a page can throw at the native transport: odd values, huge or broken texts, floods of
calls, calls from frames that went away or changed document, and attempts to swap the function.
Each call gets an answer or a rejection, nothing a broken text says is acted on, and the client
runs on (it exits only with the code the page asks for at the end)."""

import json
import os
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import GAME_HOST, Response, pages  # noqa: E402

EXIT_1 = '{"cmd":"plugin:process|exit","args":{"code":1}}'


game_page = pages.outcome_page

# A frame tells the game page once the server has its reports; the game page then finishes.
TELL_JS = """
function told_once_reported() {
  Promise.all(reportsOnTheirWay).then(function () { parent.postMessage('reported', '*'); });
}
"""
FINISH_WHEN_TOLD = """
  window.addEventListener('message', function (e) { if (e.data === 'reported') finish(5); });
"""


class Robustness(harness.E2ETestCase):
    def run_game(self, script, body=""):
        return super().run_game(game_page(script, body))

    def assert_exit(self, code, timeout=60):
        self.assertIsNotNone(self.server.wait_for_report(timeout, name="done"),
                             self.output_of(self.client))
        self.assertEqual(self.wait_exit(self.client, 30), code, self.output_of(self.client))

    def test_odd_values_and_broken_texts_get_an_error_and_are_not_acted_on(self):
        # Each must resolve with {"ok":false,...}; none may exit with 1.
        cases = {
            "nothing": "ipc()",
            "number": "ipc(42)",
            "null": "ipc(null)",
            "object": "ipc({toString: function () { return %s; }})" % json.dumps(EXIT_1),
            "string-object": "ipc(new String(%s))" % json.dumps(EXIT_1),
            "nul": "ipc(%s + '\\u0000')" % json.dumps(EXIT_1),
            "nul-inside": "ipc('{\"cmd\":\"plugin:process|exit\\u0000\",\"args\":{\"code\":1}}')",
            # A lone surrogate cannot be carried as text: the message must not arrive cut short
            # before it, where it would read as a complete exit.
            "lone-high": "ipc(%s + '\\ud800')" % json.dumps(EXIT_1),
            "lone-low": "ipc(%s + '\\udc00 ')" % json.dumps(EXIT_1),
            "lone-in-string": "ipc('{\"cmd\":\"plugin:process|exit\",\"args\":{\"code\":1},"
                              "\"x\":\"\\ud800\"}')",
            "huge": "ipc(new Array(100 * 1024 * 1024 + 1).join('x'))",
            "huge-wide": "ipc(new Array(40 * 1024 * 1024 + 1).join('\\u00e9'))",
        }
        script = "Promise.all([" + ",".join(
            f"outcome({json.dumps(name)}, function () {{ return {call}; }})"
            for name, call in cases.items()) + "]).then(function () { finish(5); });"
        self.run_game(script)
        for name in cases:
            report = self.report(name)
            self.assertEqual(report["outcome"], "resolved", report)
            self.assertFalse(json.loads(report["detail"])["ok"], report)
        self.assert_exit(5)

    def test_a_valid_text_beyond_the_basic_plane_still_arrives(self):
        # Surrogate pairs are text: such a message is read, and here refused for its command.
        self.run_game("""
          outcome('pair', function () {
            return ipc('{"cmd":"plugin:nothing|\\ud83d\\ude00"}');
          }).then(function () { finish(5); });
        """)
        report = self.report("pair")
        self.assertEqual(report["outcome"], "resolved", report)
        self.assertIn("plugin:nothing|\U0001F600", json.loads(report["detail"])["error"])
        self.assert_exit(5)

    def test_thousands_of_calls_without_awaiting_all_get_their_answer(self):
        self.run_game("""
          var count = 5000, answered = 0, failed = 0, calls = [];
          for (var i = 0; i < count; i++) {
            calls.push(ipc('{"cmd":"plugin:nothing|n' + i + '"}').then(function (reply) {
              var r = JSON.parse(reply);
              if (!r.ok) answered++; else failed++;
            }, function () { failed++; }));
          }
          Promise.all(calls).then(function () {
            report({name: 'flood', answered: answered, failed: failed});
            finish(5);
          });
        """)
        report = self.report("flood", timeout=120)
        self.assertEqual((report["answered"], report["failed"]), ("5000", "0"), report)
        self.assert_exit(5)

    def test_the_function_cannot_be_swapped_and_other_origins_cannot_reach_it(self):
        frame_script = """
          var reached;
          try { reached = typeof parent.__OSTRELIA_IPC__; } catch (e) { reached = 'blocked'; }
          report({name: 'cross-origin', reached: reached});
          told_once_reported();
        """
        self.server.route(("cadre.example", "/cadre"),
                          Response(body=pages.page(head_script=TELL_JS + frame_script)))
        self.run_game(FINISH_WHEN_TOLD + """
          var original = window.__OSTRELIA_IPC__;
          try { window.__OSTRELIA_IPC__ = function () { return 'fake'; }; } catch (e) {}
          try { Object.defineProperty(window, '__OSTRELIA_IPC__', {value: 1}); } catch (e) {}
          try { delete window.__OSTRELIA_IPC__; } catch (e) {}
          report({name: 'kept', same: String(window.__OSTRELIA_IPC__ === original)});
          var frame = document.createElement('iframe');
          frame.src = 'https://cadre.example/cadre';
          document.body.appendChild(frame);
        """)
        self.assertEqual(self.report("kept")["same"], "true")
        reached = self.report("cross-origin", host="cadre.example")["reached"]
        self.assertIn(reached, ("blocked", "undefined"))
        self.assert_exit(5)

    def test_calls_from_removed_and_renavigated_frames(self):
        # The game page keeps the function of a same-origin frame, then removes the frame or
        # sends it to another origin. Calls through the removed frame's function (of the game's
        # own origin, with its rights) leave the client running; their promises belong to a
        # document that runs no more scripts, so whether they settle is the engine's affair. The
        # frame moved to another origin no longer reaches native code: an exit through the kept
        # function would end the client with 1.
        self.server.route((GAME_HOST, "/cadre"), Response(body=pages.page()))
        self.server.route(("cadre.example", "/ailleurs"), Response(body=pages.page()))
        self.run_game("""
          function frame(then) {
            var f = document.createElement('iframe');
            f.src = '/cadre';
            f.onload = function () { f.onload = null; then(f, f.contentWindow.__OSTRELIA_IPC__); };
            document.body.appendChild(f);
          }
          var steps = [];
          steps.push(new Promise(function (done) {
            frame(function (f, kept) {
              kept('{"cmd":"x"}');
              f.remove();
              for (var i = 0; i < 100; i++) kept('{"cmd":"plugin:nothing|x"}');
              // Answered after all the client was given before: the removed frame's calls too.
              ipc('{"cmd":"plugin:nothing|after"}').then(done);
            });
          }));
          steps.push(new Promise(function (done) {
            frame(function (f, kept) {
              f.onload = function () {
                outcome('renavigated', function () { return kept(%(exit)s); }).then(done);
              };
              f.src = 'https://cadre.example/ailleurs';
            });
          }));
          Promise.all(steps).then(function () { finish(5); });
        """ % {"exit": json.dumps(EXIT_1)})
        report = self.report("renavigated")
        self.assertEqual(report["outcome"], "rejected", report)
        self.assertIn("can no longer reach the native side", report["detail"])
        self.assert_exit(5)

    def test_calls_while_the_page_navigates_away_leave_the_client_running(self):
        self.server.route((GAME_HOST, "/suite"), Response(body=game_page("finish(5);")))
        self.run_game("""
          for (var i = 0; i < 200; i++) ipc('{"cmd":"plugin:nothing|x"}');
          location.href = '/suite';
          for (var j = 0; j < 200; j++) ipc('{"cmd":"plugin:nothing|y"}');
        """)
        self.assert_exit(5)

    def test_a_navigation_waits_for_the_stalled_client_and_goes_out_once_decided(self):
        # The client is stopped while the page navigates: nothing decides, so no request may
        # leave; once the client runs again the navigation is decided as usual. The page asks
        # for it once told the client is stopped, and runs on meanwhile: its report 2 s later,
        # long after an undecided navigation would have gone out, is the sentinel.
        self.server.route((GAME_HOST, "/suite"), Response(body=game_page("finish(5);")))
        self.run_game("""
          report({name: 'ready'});
          var poll = setInterval(function () {
            fetch('/arrete', {cache: 'no-store'}).then(function (answer) {
              if (answer.status !== 200 || !poll) return;
              clearInterval(poll); poll = null;
              location.href = '/suite?pendant';
              setTimeout(function () { report({name: 'asked'}); }, 2000);
            });
          }, 100);
        """)
        self.assertIsNotNone(self.server.wait_for_report(name="ready"), self.output_of(self.client))
        os.kill(self.client.pid, signal.SIGSTOP)
        try:
            self.server.route((GAME_HOST, "/arrete"), Response(status=200))
            self.assertIsNotNone(self.server.wait_for_report(name="asked"),
                                 "the page no longer runs while the client is stopped")
            self.assertEqual(self.server.requests(host=GAME_HOST, bare_path="/suite"), [])
        finally:
            os.kill(self.client.pid, signal.SIGCONT)
        self.assertIsNotNone(self.server.wait_for_request(30, host=GAME_HOST, bare_path="/suite"),
                             self.output_of(self.client))
        self.assert_exit(5)

    def test_a_page_whose_navigations_were_refused_keeps_its_channel(self):
        # Targets that are not secure carry no Sec-Fetch-Dest: the web process tells the main
        # frame's request by the page's new address, whatever its fragment, case or user part.
        # Once the gate stopped them, the engine reports the last target as the frame's address;
        # the page still speaks as itself (its exit ends the client). The same target asked
        # for again is stopped again (asked once more, a mail address froze the page).
        targets = ["https://autre.example/ailleurs", f"http://{GAME_HOST}/en-clair#haut", f"http://{GAME_HOST.upper()}/Casse",
                   f"http://joueur:secret@{GAME_HOST}/identifiants", "http://autre.example/x#f",
                   f"http://{GAME_HOST}:80/port?q=1#f", f"http://{GAME_HOST}/deux-fois",
                   f"http://{GAME_HOST}/deux-fois", "mailto:joueur@example.com",
                   "mailto:joueur@example.com"]
        script = "var targets = %s;" % json.dumps(targets) + """
          targets.forEach(function (target, i) {
            setTimeout(function () { location.href = target; }, 300 * (i + 1));
          });
          setTimeout(function () {
            report({name: 'href', href: location.href});
            outcome('after', function () { return ipc('{"cmd":"plugin:nothing|x"}'); })
              .then(function () { finish(5); });
          }, 300 * (targets.length + 2));
        """
        self.run_game(script)
        self.assertEqual(self.report("after")["outcome"], "resolved")
        self.assert_exit(5)
        self.assertEqual([r["url"] for r in self.server.requests() if r["host"] != GAME_HOST
                          or r["scheme"] != "https"], [])

    def test_closing_the_window_amid_a_flood_of_calls_ends_with_status_0(self):
        self.serve_game(game_page("""
          var big = JSON.stringify({cmd: 'plugin:nothing|x', args: {pad: new Array(512 * 1024).join('x')}});
          var answered = 0;
          function counted() { if (++answered === 500) report({name: 'flooding'}); }
          setInterval(function () {
            for (var i = 0; i < 50; i++) ipc('{"cmd":"plugin:nothing|x"}').then(counted);
            ipc(big).then(counted);
          }, 1);
        """))
        shown = self.display(window_manager=True)
        self.client = self.start_client(shown)
        window = shown.wait_window(pid=self.client.pid)[0]
        # The flood is answered as it goes: the window closes amid it.
        self.assertIsNotNone(self.server.wait_for_report(name="flooding"),
                             self.output_of(self.client))
        shown.close_window(window)
        self.assertEqual(self.wait_exit(self.client, 30), 0, self.output_of(self.client))
        self.assertEqual(self.own_messages(self.client), [])

    def test_a_sandboxed_frame_of_the_game_host_cannot_act_as_it(self):
        # Its document has an opaque origin, whatever its address says.
        self.server.route((GAME_HOST, "/cadre"), Response(body=game_page(
            TELL_JS + "report({name: 'origin', origin: self.origin});"
            "outcome('sandboxed', function () { return ipc(%s); }).then(told_once_reported);"
            % json.dumps(EXIT_1))))
        self.run_game(FINISH_WHEN_TOLD + """
          var frame = document.createElement('iframe');
          frame.sandbox = 'allow-scripts';
          frame.src = '/cadre';
          document.body.appendChild(frame);
        """)
        self.assertEqual(self.report("origin")["origin"], "null")
        report = self.report("sandboxed")
        self.assertEqual(report["outcome"], "resolved", report)
        self.assertIn("the access-control list does not allow it",
                      json.loads(report["detail"])["error"])
        self.assert_exit(5)

if __name__ == "__main__":
    harness.main()
