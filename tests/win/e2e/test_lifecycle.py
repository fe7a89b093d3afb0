"""The Windows client's life: closing its window ends it with 0 once the runtime's browser process
has ended (it writes what the pages stored as it ends), or without it when that process hangs; two
instances run side by side, and a runtime process that fails after start ends it with a message
and 101."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import winharness  # noqa: E402

GAME_URL = winharness.harness.GAME_URL
TITLE = "Tolva Marvolen : Ostrelia"


class Lifecycle(winharness.WineCase):
    def launch(self, shown, name="client", env=None):
        standin = self.install_standin()
        client = self.start_exe(self.install_client(), shown, standin, name=name, env=env)
        self.assertIsNotNone(standin.wait_for("content-loading", timeout=60, uri=GAME_URL),
                             self.output_of(client))
        return standin, client

    def test_closing_the_window_ends_with_status_0(self):
        shown = self.display((1280, 900), window_manager=True)
        standin, client = self.launch(shown)
        windows = shown.wait_window(name=TITLE, timeout=30)
        self.assertEqual(len(windows), 1, self.output_of(client))
        shown.close_window(windows[0])
        self.assertEqual(self.wait_exit(client, 30), 0, self.output_of(client))
        self.assertEqual(self.messages(client), "")
        self.assertTrue(standin.records("controller-closed"))
        # Every handler the window gave the runtime is taken back as it closes.
        removed = {record["of"] for record in standin.records("handler-removed")}
        self.assertLessEqual({"NavigationStarting", "FrameNavigationStarting", "WebMessageReceived",
                              "WebResourceRequested", "AcceleratorKeyPressed", "FrameCreated"},
                             removed)
        # The run ends after the browser process, whose end the client was still there to hear.
        events = [record["event"] for record in standin.records()]
        closed = events.index("controller-closed")
        self.assertIn("browser-process-exited", events[closed:])
        self.assertEqual(standin.records("browser-process-exited")[0]["handlers"], 1)
        # The player's profile is found again where earlier versions kept it.
        folder = standin.records("create-environment")[0]["user_data_folder"]
        self.assertTrue(folder.lower().endswith("\\appdata\\local\\fr.tolva.ostrelia"), folder)

    def test_a_hung_browser_process_does_not_keep_the_client_from_ending(self):
        shown = self.display((1280, 900), window_manager=True)
        standin, client = self.launch(shown, env={"OSTRELIA_STANDIN_BROWSER_HANGS": "1"})
        shown.close_window(shown.wait_window(name=TITLE, timeout=30)[0])
        self.assertEqual(self.wait_exit(client, 30), 0, self.output_of(client))
        self.assertEqual(standin.records("browser-process-exited"), [])

    def test_two_instances_side_by_side(self):
        shown = self.display((1920, 1080))
        first, first_client = self.launch(shown, "first")
        self.folder = os.path.join(self.folder, "second")
        os.makedirs(self.folder)
        second, second_client = self.launch(shown, "second")
        self.assertEqual(len(shown.wait_window(name=TITLE, count=2, timeout=30)), 2)
        self.assertTrue(first_client.running() and second_client.running())

    def test_browser_process_failure_ends_with_a_message_and_101(self):
        shown = self.display((1280, 900))
        standin, client = self.launch(shown)
        standin.send("process-failed", "0")  # COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED
        self.assertEqual(self.wait_exit(client, 30), 101, self.output_of(client))
        self.assertEqual(self.messages(client),
                         "le moteur web s'est arrêté: le processus du navigateur WebView2 s'est "
                         "terminé\n")


if __name__ == "__main__":
    winharness.main()
