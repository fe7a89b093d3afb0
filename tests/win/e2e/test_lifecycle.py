"""The Windows client's life: closing its window ends it with 0, two instances run side by side,
and a runtime process that fails after start ends it with a message and 101."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import winharness  # noqa: E402

GAME_URL = winharness.harness.GAME_URL
TITLE = "Tolva Marvolen : Ostrelia"


class Lifecycle(winharness.WineCase):
    def launch(self, shown, name="client"):
        standin = self.install_standin()
        client = self.start_exe(self.install_client(), shown, standin, name=name)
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
