"""What the Windows client's window shows around its page: the game's colour before the first
navigation, the French failure page (put in the view with NavigateToString) in place of a page
that fails, its retries, the crashed page's process, and the window's own keys (reload, zoom)."""

import base64
import hashlib
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import winharness  # noqa: E402

GAME_URL = winharness.harness.GAME_URL
GAME_COLOUR = {"a": 255, "r": 0x03, "g": 0x1D, "b": 0x37}
WHITE = {"a": 255, "r": 255, "g": 255, "b": 255}
# COREWEBVIEW2_WEB_ERROR_STATUS and _PROCESS_FAILED_KIND, _REASON values.
CERTIFICATE_IS_INVALID, SERVER_UNREACHABLE, HOST_NAME_NOT_RESOLVED, OPERATION_CANCELED = 5, 6, 13, 14
RENDER_PROCESS_EXITED, CRASHED = 1, 3
VK_F5, VK_R, VK_0, VK_ADD, VK_OEM_PLUS, VK_OEM_MINUS = 0x74, 0x52, 0x30, 0x6B, 0xBB, 0xBD
VK_LEFT, VK_BROWSER_BACK = 0x25, 0xA6
NLM_CONNECTIVITY_DISCONNECTED, NLM_CONNECTIVITY_IPV4_INTERNET = 0, 0x40

UNREACHABLE = "Le serveur de Tolva Marvolen ne répond pas."
INSECURE = "La connexion au serveur de Tolva Marvolen n'est pas sécurisée."
SERVER_ERROR = "Le serveur de Tolva Marvolen rencontre un problème."
EXIT_REFUSED = "plugin:process|exit not allowed: the access-control list does not allow it"


class WindowLook(winharness.WineCase):
    def launch(self, *answer):
        """The client on the stand-in; `answer` (queued before it starts) says how its
        navigations end."""
        shown = self.display((1280, 900))
        standin = self.install_standin()
        if answer:
            standin.send("answer", *answer)
        client = self.start_exe(self.install_client(), shown, standin)
        self.assertIsNotNone(standin.wait_for("navigate", timeout=60, uri=GAME_URL),
                             self.output_of(client))
        return standin, client

    def failure_page(self, standin, client, count):
        record = standin.wait_for("navigate-to-string", count=count)
        self.assertIsNotNone(record, self.output_of(client))
        return record["markup"]

    def retry(self, standin, *answer):
        """The page's own way back (its link, its refresh): a navigation to the game URL."""
        standin.send("answer", *answer)
        before = len(standin.records("navigation-completed"))
        standin.send("navigate", GAME_URL)
        self.assertIsNotNone(standin.wait_for("navigation-starting", uri=GAME_URL, cause="page",
                                              count=self.page_retries + 1))
        self.page_retries += 1
        self.assertIsNotNone(standin.wait_for("navigation-completed", count=before + 1))

    def setUp(self):
        super().setUp()
        self.page_retries = 0

    def test_game_colour_until_the_first_page_then_white(self):
        standin, client = self.launch()
        self.assertIsNotNone(standin.wait_for("content-loading", uri=GAME_URL))
        self.assertIsNotNone(standin.wait_for("background", count=2), standin.records())
        events = standin.records()
        colours = [{k: r[k] for k in "argb"} for r in events if r["event"] == "background"]
        self.assertEqual(colours, [GAME_COLOUR, WHITE])
        order = [r["event"] for r in events]
        self.assertLess(order.index("background"), order.index("navigate"))
        # Later pages change nothing: white stays under pages without a background.
        standin.send("navigate", GAME_URL + "&autre=1")
        self.assertIsNotNone(standin.wait_for("navigation-completed", uri=GAME_URL + "&autre=1"))
        self.assertEqual(len(standin.records("background")), 2)
        self.assertEqual(standin.records("navigate-to-string"), [])

    def test_progress_sign_while_the_first_page_loads(self):
        shown = self.display((1280, 900))
        standin = self.install_standin()
        standin.send("answer", "hold")  # the server keeps the first page waiting
        client = self.start_exe(self.install_client(), shown, standin)
        self.assertIsNotNone(standin.wait_for("navigate", timeout=60, uri=GAME_URL),
                             self.output_of(client))
        window = shown.wait_window(name="Tolva Marvolen : Ostrelia", timeout=30)[0]

        def middle(name):
            path = self.screenshot(shown, name, window)
            geometry = shown.geometry(window)
            return (path, shown.brightest_in(path, geometry.width // 2 - 30,
                                             geometry.height // 2 - 30, 60, 60))

        def middle_until(name, fits, what):
            """The first screenshot whose middle's brightest grey `fits`."""
            def probe():
                path, brightest = middle(name)
                return path if fits(brightest) else None
            return self.wait_until(probe, what=what)

        path = middle_until("win-progress-sign", lambda grey: grey > 120, "no sign in the middle")
        corner = shown.colour_at(path, 10, 10)
        self.assertEqual(corner, (0x03, 0x1D, 0x37), "the window in the game's colour")
        standin.send("answer", "ok")
        standin.send("navigate", GAME_URL)
        self.assertIsNotNone(standin.wait_for("content-loading", uri=GAME_URL))
        middle_until("win-progress-sign-gone", lambda grey: grey < 60, "the sign stays")

    def test_failed_pages_show_the_french_failure_page_and_retry_the_game(self):
        standin, client = self.launch("error", str(SERVER_UNREACHABLE))
        markup = self.failure_page(standin, client, 1)
        for text in ('<html lang="fr">', UNREACHABLE, " autofocus>Réessayer</a>",
                     f'id="retry" href="{GAME_URL}"', '<div role="alert">',
                     f'<meta http-equiv="refresh" content="2;url={GAME_URL}">',
                     'Nouvel essai automatique dans <span id="countdown">2</span> s.',
                     "Détail technique : server unreachable"):
            self.assertIn(text, markup)
        # One script, the countdown's, allowed by its hash in the page's own policy.
        scripts = re.findall(r"<script>([^<]*)</script>", markup)
        self.assertEqual(len(scripts), 1, markup)
        digest = base64.b64encode(hashlib.sha256(scripts[0].encode()).digest()).decode()
        self.assertIn(f"script-src 'sha256-{digest}'", markup)
        # The failure page speaks for no address: even named as the game's, its document's
        # call is refused (from the game page, this call would end the client).
        call = {"cmd": "plugin:process|exit", "args": {"code": 0}}
        standin.send("message", GAME_URL, json.dumps({"id": 1, "text": json.dumps(call)}))
        reply = standin.wait_for("post")
        self.assertIsNotNone(reply, self.output_of(client))
        self.assertEqual(json.loads(json.loads(reply["json"])["reply"]),
                         {"ok": False, "error": EXIT_REFUSED})
        self.assertTrue(client.running(), self.output_of(client))

        # Each failure in a row waits longer; an answer with a body is shown as sent; a server
        # error without one is a failure too; a page of the game's own starts the delays anew.
        # The causes the client knows are said in French above the engine's words.
        cases = (
            (("error", str(HOST_NAME_NOT_RESOLVED)), UNREACHABLE, "4;url=",
             "Le nom du serveur est introuvable."),
            (("error", str(CERTIFICATE_IS_INVALID)), INSECURE, "8;url=",
             "Le certificat du serveur n'est pas reconnu comme fiable."),
            (("http", "500", "0"), SERVER_ERROR, "16;url=",
             "Le serveur a répondu par l'erreur 500, sans page."),
            (("http", "503", "12"), None, None, None),
            (("http", "502", "0"), SERVER_ERROR, "2;url=",
             "Le serveur a répondu par l'erreur 502, sans page."),
            (("error", str(OPERATION_CANCELED)), None, None, None),
            (("ok",), None, None, None),
        )
        shown = 1
        for answer, headline, refresh, cause in cases:
            with self.subTest(answer=answer):
                self.retry(standin, *answer)
                pages = standin.records("navigate-to-string")
                if headline is None:
                    self.assertEqual(len(pages), shown, pages[-1:])
                    continue
                shown += 1
                markup = self.failure_page(standin, client, shown)
                self.assertIn(headline, markup)
                self.assertIn(f'content="{refresh}{GAME_URL}"', markup)
                self.assertIn(f'<p class="detail">{cause}</p>', markup)
        self.assertIn("Détail technique : HTTP 500", standin.records("navigate-to-string")[3]
                      ["markup"])
        self.assertTrue(client.running(), self.output_of(client))

    def key(self, standin, *words):
        count = len(standin.records("key"))
        standin.send("key", *words)
        record = standin.wait_for("key", count=count + 1)
        self.assertIsNotNone(record, words)
        return record["handled"]

    def test_reload_and_zoom_keys(self):
        standin, client = self.launch()
        self.assertIsNotNone(standin.wait_for("content-loading", uri=GAME_URL))
        # (key and modifiers, handled by the window, reloads after it, zoom after it)
        cases = (
            ((VK_F5,), True, 1, None),
            ((VK_R, "ctrl"), True, 2, None),
            ((VK_R, "ctrl", "shift"), True, 3, None),
            ((VK_R,), False, 3, None),
            ((VK_F5, "alt"), False, 3, None),
            ((VK_OEM_PLUS, "ctrl"), True, 3, 1.1),
            ((VK_ADD, "ctrl"), True, 3, 1.25),
            ((VK_OEM_PLUS, "ctrl", "shift"), True, 3, 1.5),
            ((VK_OEM_MINUS, "ctrl"), True, 3, 1.25),
            ((VK_0, "ctrl"), True, 3, 1.0),
            ((VK_0,), False, 3, 1.0),
            ((VK_0, "ctrl", "alt"), False, 3, 1.0),
        )
        for words, handled, reloads, zoom in cases:
            with self.subTest(key=words):
                self.assertEqual(self.key(standin, hex(words[0]), *words[1:]), handled)
                self.assertEqual(len(standin.records("reload")), reloads)
                if zoom is not None:
                    self.assertEqual(standin.records("zoom")[-1]["value"], zoom)
        self.assertEqual({r["uri"] for r in standin.records("reload")}, {GAME_URL})
        self.assertEqual(len(standin.records("zoom")), 5)
        # Alt+Left and the keyboard's Back key go back one page; Left alone is the page's.
        for words, handled, backs in (((VK_LEFT, "alt"), True, 1), ((VK_LEFT,), False, 1),
                                      ((VK_BROWSER_BACK,), True, 2)):
            with self.subTest(key=words):
                self.assertEqual(self.key(standin, hex(words[0]), *words[1:]), handled)
                self.assertEqual(len(standin.records("go-back")), backs)

        # While the failure page is shown, reloading loads the game's address again, not the
        # failure page.
        standin.send("process-failed", str(RENDER_PROCESS_EXITED), str(CRASHED))
        self.failure_page(standin, client, 1)
        navigations = len(standin.records("navigate"))
        self.assertTrue(self.key(standin, hex(VK_F5)))
        self.assertIsNotNone(standin.wait_for("navigate", uri=GAME_URL, count=navigations + 1))
        self.assertEqual(len(standin.records("reload")), 3)
        self.assertIsNotNone(standin.wait_for("content-loading", uri=GAME_URL, count=5))
        self.assertTrue(client.running(), self.output_of(client))

    def test_the_network_back_retries_a_waiting_failure_page_at_once(self):
        self.install_network_standin()
        standin, client = self.launch("error", str(SERVER_UNREACHABLE))
        self.failure_page(standin, client, 1)
        tries = len([r for r in standin.records("navigate") if r["uri"] == GAME_URL])
        standin.send("answer", "ok")
        standin.send("connectivity", str(NLM_CONNECTIVITY_DISCONNECTED))
        standin.send("connectivity", str(NLM_CONNECTIVITY_IPV4_INTERNET))
        self.assertIsNotNone(standin.wait_for("navigate", uri=GAME_URL, count=tries + 1),
                             self.output_of(client))
        self.assertIsNotNone(standin.wait_for("content-loading", uri=GAME_URL))

    def test_a_reload_of_a_document_not_of_the_game_host_loads_the_game(self):
        standin, client = self.launch()
        self.assertIsNotNone(standin.wait_for("content-loading", uri=GAME_URL))
        # The game page's own about:blank is shown; F5 there brings the game back.
        standin.send("navigate", "about:blank")
        self.assertIsNotNone(standin.wait_for("content-loading", uri="about:blank"),
                             self.output_of(client))
        navigations = len(standin.records("navigate"))
        self.assertTrue(self.key(standin, hex(VK_F5)))
        self.assertIsNotNone(standin.wait_for("navigate", uri=GAME_URL, count=navigations + 1),
                             self.output_of(client))
        self.assertIsNotNone(standin.wait_for("content-loading", uri=GAME_URL, count=2))
        self.assertEqual(standin.records("reload"), [])
        # A page of the game host reloads as itself.
        self.assertTrue(self.key(standin, hex(VK_F5)))
        self.assertIsNotNone(standin.wait_for("reload"), self.output_of(client))


if __name__ == "__main__":
    winharness.main()
