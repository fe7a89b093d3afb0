"""Real clicks (xdotool) on links of the game page: "_blank" links and Ctrl- or Shift-clicks to
http, https, mailto and tel are cancelled by the interception script and, the game host having no
right to open URLs, nothing opens and the page stays; other clicks become navigations that meet
the policy. The page's own click listener, added after the script's, reports what it saw."""

import html
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import pages, Response  # noqa: E402

GAME = harness.GAME_HOST
ELSEWHERE = "https://autre.example/lien"
ON_GAME = f"https://{GAME}/ailleurs"

CANCELLED, LET_BE_HELD, NAVIGATES, OPENED = "cancelled", "let be", "navigates", "opened"
# The page's own hand-off after 'stayed': the system gets it after any the click made.
SENTINEL = "mailto:temoin@example.com"

# (label, href, target, keys held, link markup, outcome)
CASES = (
    ("blank to another host", ELSEWHERE, "_blank", (), "plain", CANCELLED),
    ("blank to the game host", ON_GAME, "_blank", (), "plain", CANCELLED),
    ("blank to http", f"http://{GAME}/clair", "_blank", (), "plain", CANCELLED),
    ("blank to mailto", "mailto:joueur@example.com?subject=Salut", "_blank", (), "plain",
     CANCELLED),
    ("ctrl to the game host", ON_GAME, None, ("ctrl",), "plain", CANCELLED),
    ("ctrl to tel", "tel:+33123456789", None, ("ctrl",), "plain", CANCELLED),
    ("shift to another host", ELSEWHERE, None, ("shift",), "plain", CANCELLED),
    ("blank, on an image inside the link", ELSEWHERE, "_blank", (), "inner", CANCELLED),
    ("blank, inside a shadow root", ELSEWHERE, "_blank", (), "shadow", CANCELLED),
    ("blank with alt held", ON_GAME, "_blank", ("alt",), "plain", LET_BE_HELD),
    ("blank to a custom scheme", "ostrelia-jeu://partie", "_blank", (), "plain", LET_BE_HELD),
    ("plain to the game host", ON_GAME, None, (), "plain", NAVIGATES),
    ("plain to a subdomain", f"https://sub.{GAME}/page?x=1", None, (), "plain", OPENED),
    ("plain to mailto", "mailto:joueur@example.com?subject=Salut", None, (), "plain", OPENED),
)


def link_markup(href, target, kind):
    target_attr = f' target="{html.escape(target)}"' if target else ""
    cover = "position:fixed;inset:0;display:block;background:#cde"
    if kind == "plain":
        return f'<a href="{html.escape(href)}"{target_attr} style="{cover}">lien</a>'
    if kind == "inner":
        image = ("data:image/svg+xml," + "%3Csvg xmlns='http://www.w3.org/2000/svg' "
                 "width='10' height='10'/%3E")
        return (f'<a href="{html.escape(href)}"{target_attr} style="{cover}">'
                f'<img src="{image}" style="width:100%;height:100%"></a>')
    return ('<div id="host" style="position:fixed;inset:0"></div><script>'
            "var root = document.getElementById('host').attachShadow({mode: 'open'});"
            f"root.innerHTML = {json.dumps(link_markup(href, target, 'plain'))};</script>")


def clicking_page(href, target, kind, hold, hand_off):
    """Once the click was handled (its default action asked the client for any navigation or
    window), the page makes a page call; the client takes a page's messages in order, so its
    answer comes after it decided those. The page then reports 'stayed' and, with `hand_off`,
    hands SENTINEL to the system."""
    after = f" location.href = {json.dumps(SENTINEL)};" if hand_off else ""
    listen = ("window.addEventListener('click', function (e) {"
              " report({name: 'clicked', button: e.button, prevented: e.defaultPrevented,"
              " ctrl: e.ctrlKey, shift: e.shiftKey, alt: e.altKey});"
              + (" e.preventDefault();" if hold else "") +
              " setTimeout(function () {"
              "  window.__OSTRELIA_IPC__('{\"cmd\":\"plugin:nothing|stayed\"}').then("
              "   function () { report({name: 'stayed', href: location.href});" + after +
              "  }); }, 0);"
              "}); report({name: 'ready'});")
    return pages.page(body=link_markup(href, target, kind), onload_script=listen)


class LinkInterception(harness.E2ETestCase):
    def run_case(self, href, target, keys, kind, outcome, button=1, hand_off=True):
        self.server.reset()
        self.profile = self.new_profile()
        # A page that navigates away must not be sent elsewhere meanwhile.
        self.serve_game(clicking_page(href, target, kind, hold=outcome == LET_BE_HELD,
                                      hand_off=hand_off and outcome != NAVIGATES))
        self.server.route((GAME, "/ailleurs"), Response(body=pages.page(
            head_script="report({name: 'arrived'});")))
        shown = self.display()  # no WM: openbox keeps Alt-clicks for moving windows
        client = self.start_client(shown)
        log = self.output_of(client)
        self.assertIsNotNone(self.server.wait_for_report(name="ready", timeout=30), log)
        window = shown.wait_window(pid=client.pid)[0]
        shown.click(window, 400, 300, button=button, modifiers=keys)
        return shown, client, window

    def test_clicks(self):
        for label, href, target, keys, kind, outcome in CASES:
            with self.subTest(label):
                shown, client, window = self.run_case(href, target, keys, kind, outcome)
                log = self.output_of(client)
                if outcome == NAVIGATES:
                    self.assertIsNotNone(self.server.wait_for_report(name="arrived"), log)
                    self.assertEqual(self.profile.opened(), [])
                    self._stop_all()
                    continue
                clicked = self.server.wait_for_report(name="clicked")
                self.assertIsNotNone(clicked, "the click reached the page" + log)
                self.assertEqual(clicked["prevented"],
                                 "true" if outcome == CANCELLED else "false", clicked)
                self.assertIsNotNone(self.server.wait_for_report(name="stayed", timeout=20),
                                     "the game page stays" + log)
                opened = [href] if outcome == OPENED else []
                self.assertEqual(self.profile.wait_opened(len(opened) + 1), [*opened, SENTINEL],
                                 "opened by the system")
                self.assertEqual(len(shown.windows(pid=client.pid)), 1, "never a second window")
                self.assertEqual(self.server.reports(name="arrived"), [])
                self.assertEqual([r["url"] for r in self.server.requests()
                                  if (r["host"], r["scheme"]) != (GAME, "https")], [])
                self.assertTrue(client.running(), log)
                self._stop_all()

    def test_middle_button_opens_no_second_window(self):
        shown, client, window = self.run_case(ON_GAME, "_blank", (), "plain", LET_BE_HELD,
                                               button=2, hand_off=False)
        # The sentinel: a plain click after it. The page takes its events in order and waits
        # for the client's answer to a new window: once it reports the second click, or the
        # page the first one was sent to arrives, the first one's window was decided.
        shown.click(window, 400, 300)
        self.assertIsNotNone(self.server.wait_for_report(
            match=lambda r: r["name"] == "arrived" or r.get("button") == "0"),
            self.output_of(client))
        self.assertEqual(len(shown.windows(pid=client.pid)), 1, "never a second window")
        self.assertEqual(self.profile.opened(), [])
        self.screenshot(shown, "link-page-after-middle-click")


if __name__ == "__main__":
    harness.main()
