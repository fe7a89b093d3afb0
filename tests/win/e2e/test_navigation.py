"""The navigation policy through the runtime's events: main-frame navigations (links, scripts,
redirects) are asked before their request leaves and cancelled when refused, targets for the
system go to the desktop's handler through the shell (wine's winebrowser hands them to the XDG
default, the harness's recording handler), sub-frames load web documents as their page asks but
never the local origin nor any other scheme, the runtime launches no handler of its own, requests
for a new window never open one, and downloads are refused."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import winharness  # noqa: E402

GAME = winharness.harness.GAME_HOST
GAME_URL = winharness.harness.GAME_URL
ALLOW, OPEN, REFUSE = "shown", "opened by the system", "refused"

# (target, outcome), as the page navigates the main frame.
CASES = (
    (f"https://{GAME}/autre/page?q=2#haut", ALLOW),
    (f"https://{GAME}:8443/port", ALLOW),
    ("about:blank", ALLOW),
    (f"https://sub.{GAME}/page?q=1#f", OPEN),
    ("https://autre.example/chemin?a=b&c=d", OPEN),
    ("mailto:joueur@example.com?subject=Salut", OPEN),
    ("tel:+33123456789", OPEN),
    # What a command line splits on reaches the handler percent-encoded, as one argument.
    ('tel:+33" --injecte "1', OPEN, "tel:+33%22%20--injecte%20%221"),
    ("mailto:a@example.com -attach C:\\secret.txt", OPEN,
     "mailto:a@example.com%20-attach%20C:%5Csecret.txt"),
    (f"http://{GAME}/en-clair", REFUSE),
    ("about:srcdoc", REFUSE),
    ("ostrelia://localhost/", REFUSE),
    ("file:///etc/hostname", REFUSE),
    ("data:text/html,<p>x</p>", REFUSE),
    ("ostrelia-jeu://partie/42", REFUSE),
    ("pas une adresse", REFUSE),
)


# What the system opened after the redirects and new windows.
OPENED = ["https://autre.example/cible", "mailto:joueur@example.com", "tel:+33123456789",
          "https://autre.example/fenetre"]


class NavigationPolicy(winharness.WineCase):
    def launch(self):
        # Windows knows no tel: handler of its own; a machine with one hands it to its program.
        done = self.wine.run(["reg", "add", r"HKLM\Software\Classes\tel\shell\open\command",
                              "/ve", "/d", 'winebrowser "%1"', "/f"], self.env())
        self.assertEqual(done.returncode, 0, done.stderr)
        done = self.wine.run(["reg", "add", r"HKLM\Software\Classes\tel", "/v", "URL Protocol",
                              "/d", "", "/f"], self.env())
        self.assertEqual(done.returncode, 0, done.stderr)
        shown = self.display((1280, 900))
        standin = self.install_standin()
        client = self.start_exe(self.install_client(), shown, standin)
        self.assertIsNotNone(standin.wait_for("content-loading", timeout=60, uri=GAME_URL),
                             self.output_of(client))
        return standin, client

    def back_to_game(self, standin):
        """The game page again, before the next case."""
        count = len([r for r in standin.records("content-loading") if r["uri"] == GAME_URL])
        standin.send("navigate", GAME_URL)
        self.assertIsNotNone(standin.wait_for("content-loading", uri=GAME_URL, count=count + 1))

    def outcome(self, standin, verb, target):
        standin.send(verb, target)
        record = standin.wait_for("navigation-starting", uri=target, cause="page")
        self.assertIsNotNone(record, f"{verb} {target}: no navigation")
        return record

    def opened_before_a_sentinel(self, standin):
        """What the system had opened before a last navigation that it opens (the client hands
        targets over in the order it meets them), once the handler got that one too."""
        sentinel = "https://autre.example/sentinelle"
        self.assertTrue(self.outcome(standin, "navigate", sentinel)["cancelled"])

        def with_sentinel():
            opened = self.profile.opened()
            return opened if sentinel in opened else None
        opened = self.wait_until(with_sentinel, timeout=20,
                                 what=lambda: f"{sentinel} opened: {self.profile.opened()}")
        return [target for target in opened if target != sentinel]

    def test_main_frame_navigations(self):
        standin, client = self.launch()
        expected_opened = []
        for target, outcome, *handed in CASES:
            with self.subTest(target=target):
                record = self.outcome(standin, "navigate", target)
                self.assertEqual(record["cancelled"], outcome != ALLOW, record)
                if outcome == OPEN:
                    expected_opened.append(handed[0] if handed else target)
                    self.profile.wait_opened(len(expected_opened), timeout=20)
                    self.assertEqual(self.profile.opened(), expected_opened)
            self.back_to_game(standin)
        self.assertEqual(self.opened_before_a_sentinel(standin), expected_opened,
                         "only what the policy opens")
        self.assertTrue(client.running(), self.output_of(client))

    def test_redirects_frames_and_new_windows(self):
        standin, client = self.launch()
        # A redirect meets the policy like a navigation.
        self.assertFalse(self.outcome(standin, "redirect", f"https://{GAME}/cible")["cancelled"])
        self.assertTrue(self.outcome(standin, "redirect", f"http://{GAME}/en-clair")["cancelled"])
        redirected_out = self.outcome(standin, "redirect", "https://autre.example/cible")
        self.assertTrue(redirected_out["cancelled"])
        self.profile.wait_opened(1, timeout=20)
        self.assertEqual(self.profile.opened(), ["https://autre.example/cible"])
        self.back_to_game(standin)
        # A redirect to what the system opens gets the answer a link there gets.
        # (one at a time: the system's launches run apart from the runtime's events)
        for count, target in enumerate(("mailto:joueur@example.com", "tel:+33123456789"), 2):
            self.assertTrue(self.outcome(standin, "redirect", target)["cancelled"])
            self.profile.wait_opened(count, timeout=20)
        self.assertEqual(self.profile.opened()[1:], ["mailto:joueur@example.com",
                                                     "tel:+33123456789"])
        self.back_to_game(standin)

        # Frames load web documents as their page asks, other origins and data included, never
        # the local origin nor any scheme of the system's; nothing of theirs reaches the system,
        # and the runtime never launches a scheme's handler of its own.
        for target, cancelled in (("https://cadre.example/page", False),
                                  ("data:text/html,<p>cadre</p>", False),
                                  ("about:srcdoc", False),
                                  ("about:blank", False),
                                  ("ostrelia://localhost/", True),
                                  ("ostrelia://localhost/icon.svg", True),
                                  ("search-ms:query=x&crumb=location:\\\\hote\\partage", True),
                                  ("ms-settings:privacy", True),
                                  ("mailto:joueur@example.com", True),
                                  ("tel:+33123456789", True),
                                  ("file:///C:/windows/win.ini", True),
                                  ("ostrelia-jeu://partie/42", True)):
            standin.send("frame-navigate", target)
            record = standin.wait_for("frame-navigation-starting", uri=target)
            self.assertIsNotNone(record, target)
            self.assertEqual(record["cancelled"], cancelled, record)
        for target in ("ms-settings:privacy", f"https://{GAME}/page"):
            standin.send("external-launch", "https://cadre.example", target)
            record = standin.wait_for("external-launch", uri=target)
            self.assertIsNotNone(record, target)
            self.assertTrue(record["cancelled"], record)

        # A new window never opens. A request from a document of the game page's origin goes to
        # the policy and is shown in this window when allowed; from another origin it is dropped.
        def new_window(source, target):
            before = len(standin.records("navigate"))
            standin.send("new-window", source, target)
            record = standin.wait_for("new-window", uri=target)
            self.assertIsNotNone(record, target)
            self.assertTrue(record["handled"], record)
            self.assertFalse(record["new_window_given"], record)
            return [r["uri"] for r in standin.records("navigate")[before:]]

        self.assertEqual(new_window(GAME_URL, f"https://{GAME}/popup"), [f"https://{GAME}/popup"])
        self.back_to_game(standin)
        self.assertEqual(new_window("https://cadre.example/page", f"https://{GAME}/popup2"), [])
        self.assertEqual(new_window(GAME_URL, "https://autre.example/fenetre"), [])
        self.profile.wait_opened(4, timeout=20)
        self.assertEqual(self.profile.opened(), OPENED)
        self.assertEqual(new_window("https://cadre.example/x", "https://autre.example/non"), [])

        # No page writes a file: a download is refused.
        standin.send("download", f"https://{GAME}/fichier.zip")
        self.assertTrue(standin.wait_for("download")["cancelled"])
        self.assertTrue(client.running(), self.output_of(client))
        self.assertEqual(self.opened_before_a_sentinel(standin), OPENED)


if __name__ == "__main__":
    winharness.main()
