"""What a document may ask of the player through the runtime: permissions are answered without a
prompt and kept nowhere, script dialogs are the runtime's none, Basic authentication is never
answered with credentials, and a release build keeps none of the runtime's own features (context
menu, browser keys, status bar, autofill, the inspector, extra arguments from the environment)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import winharness  # noqa: E402

GAME = winharness.harness.GAME_HOST
GAME_URL = winharness.harness.GAME_URL
FRAME = "https://cadre.example/pub"
# COREWEBVIEW2_PERMISSION_KIND: microphone, camera, geolocation, notifications, clipboard read;
# COREWEBVIEW2_PERMISSION_STATE_DENY; COREWEBVIEW2_SCRIPT_DIALOG_KIND: alert, confirm, prompt.
PERMISSIONS = (1, 2, 3, 4, 6)
DENY = 2
ALERT, CONFIRM, PROMPT = 0, 1, 2
TITLE = "Tolva Marvolen : Ostrelia"
RELEASE_OFF = ("AreDevToolsEnabled", "IsStatusBarEnabled",
               "AreDefaultScriptDialogsEnabled", "AreBrowserAcceleratorKeysEnabled",
               "IsGeneralAutofillEnabled", "IsPasswordAutosaveEnabled")


class FrameRequests(winharness.WineCase):
    def test_requests_get_the_clients_answers_and_a_release_build_keeps_no_engine_feature(self):
        shown = self.display((1280, 900))
        standin = self.install_standin()
        client = self.start_exe(self.install_client(), shown, standin,
                                env={"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS":
                                     "--remote-debugging-port=9222"})
        self.assertIsNotNone(standin.wait_for("content-loading", timeout=60, uri=GAME_URL),
                             self.output_of(client))
        options = standin.records("options")
        self.assertTrue(options, self.output_of(client))
        self.assertEqual(options[0].get("environment_arguments"), "", options[0])
        self.assertNotIn("remote-debugging", options[0].get("arguments") or "")
        settings = {r["name"]: r["value"] for r in standin.records("setting")}
        for name in RELEASE_OFF:
            with self.subTest(setting=name):
                self.assertIs(settings.get(name), False, settings)
        for uri in (GAME_URL, FRAME):
            for kind in PERMISSIONS:
                standin.send("permission", str(kind), uri)
            for kind in (ALERT, CONFIRM, PROMPT):
                standin.send("script-dialog", str(kind), uri, "Mot de passe du jeu")
            standin.send("basic-auth", uri)
        answered = standin.wait_for("basic-auth", count=2)
        self.assertIsNotNone(answered, self.output_of(client))
        for record in standin.records("permission"):
            with self.subTest(permission=record):
                self.assertEqual((record["state"], record["saves_in_profile"]), (DENY, False))
        self.assertEqual(len(standin.records("permission")), 2 * len(PERMISSIONS))
        for record in standin.records("script-dialog"):
            with self.subTest(dialog=record):
                self.assertFalse(record["accepted"])
        self.assertEqual([r["cancelled"] for r in standin.records("basic-auth")], [True, True])
        # The context menu: a text field's editing items only, and none elsewhere.
        standin.send("context-menu", "editable")
        standin.send("context-menu", "page")
        self.assertIsNotNone(standin.wait_for("context-menu", count=2), self.output_of(client))
        field, page = standin.records("context-menu")
        self.assertEqual((field["items"], field["handled"]),
                         ("undo,redo,cut,copy,paste,selectAll", False))
        self.assertEqual((page["items"], page["handled"]), ("", True))
        self.assertTrue(client.running(), self.output_of(client))

    def test_the_game_pages_dialogs_are_the_clients_own_and_never_hold_the_close(self):
        shown = self.display((1280, 900), window_manager=True)
        standin = self.install_standin()
        client = self.start_exe(self.install_client(), shown, standin)
        self.assertIsNotNone(standin.wait_for("content-loading", timeout=60, uri=GAME_URL),
                             self.output_of(client))
        main = shown.wait_window(name=TITLE, timeout=30)[0]
        standin.send("script-dialog", str(CONFIRM), GAME_URL, "Continuer ?")
        windows = shown.wait_window(name=TITLE, count=2)
        self.assertEqual(len(windows), 2, "the client's own dialog" + self.output_of(client))
        dialog = next(w for w in windows if w != main)
        shown.key(dialog, "Return")
        done = standin.wait_for("script-dialog-completed")
        self.assertIsNotNone(done, self.output_of(client))
        self.assertTrue(done["accepted"], done)
        # A prompt left open: closing the window ends the run, and the prompt is dismissed.
        standin.send("script-dialog", str(PROMPT), GAME_URL, "Mot de passe du jeu")
        self.assertEqual(len(shown.wait_window(name=TITLE, count=2)), 2, self.output_of(client))
        shown.close_window(main)
        self.assertEqual(self.wait_exit(client, 30), 0, self.output_of(client))
        done = standin.wait_for("script-dialog-completed", count=2)
        self.assertIsNotNone(done)
        self.assertFalse(done["accepted"], done)


if __name__ == "__main__":
    winharness.main()
