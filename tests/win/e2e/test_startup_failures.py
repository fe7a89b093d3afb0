"""Start-up failures of the Windows client that a player can meet: the loader missing beside the
executable, no WebView2 runtime on the machine, a web view the runtime cannot make. Each prints its
message on standard error and ends with status 101; started with a console of its own (as from the
desktop), which would close with it, the client also shows the message in a box until the player
closes it."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import winharness  # noqa: E402


class StartupFailures(winharness.WineCase):
    def assert_failed(self, program, says):
        status = self.wait_exit(program, 60)
        self.assertEqual(status, 101, self.output_of(program))
        message = self.messages(program)
        self.assertTrue(message.startswith(winharness.LAUNCH_FAILURE), self.output_of(program))
        self.assertIn(says, message, self.output_of(program))
        self.assertEqual(message.count("\n"), 1, "one line" + self.output_of(program))

    def test_loader_missing_beside_the_executable(self):
        exe = self.install_client(with_loader=False)
        # A loader elsewhere on the search path is never taken in its place.
        elsewhere = os.path.join(self.folder, "elsewhere")
        os.makedirs(elsewhere, exist_ok=True)
        shutil.copy(os.path.join(os.path.dirname(winharness.case.options.client),
                                 winharness.LOADER), elsewhere)
        client = self.start_exe(exe, args=["--ignored"],
                                env={"WINEPATH": winharness.windows_path(elsewhere)})
        self.assert_failed(client, "WebView2Loader.dll manque à côté de l'exécutable")
        self.assertIn(winharness.windows_path(os.path.dirname(exe)), self.messages(client))

    def test_no_runtime_installed(self):
        exe = self.install_client()
        client = self.start_exe(exe)
        self.assert_failed(client, "le runtime Microsoft Edge WebView2 n'est pas installé")
        self.assertIn("0x80070002", self.messages(client))

    def test_a_web_view_not_made_reads_the_same_at_once_or_later(self):
        # The runtime refuses the request itself, or answers it with a failure later.
        shown = self.display((1280, 900))
        for variable in ("OSTRELIA_STANDIN_CONTROLLER_REFUSED", "OSTRELIA_STANDIN_CONTROLLER_FAILS"):
            with self.subTest(variable=variable):
                standin = self.install_standin()
                client = self.start_exe(self.install_client(), shown, standin,
                                        env={variable: "0x80004005"}, name=variable)
                self.assertEqual(self.wait_exit(client, 60), 101, self.output_of(client))
                self.assertEqual(self.messages(client),
                                 "Failed to setup app: error encountered during setup hook: the "
                                 "web view cannot be created (0x80004005)\n")

    def test_a_console_of_its_own_keeps_the_message_in_a_box(self):
        exe = self.install_client()
        shown = self.display(window_manager=True)
        # `start` gives the client a new console, which it shares with no other process.
        starter = self.start([self.wine.wine, "start", "/wait", winharness.windows_path(exe)],
                             self.wine_env(shown), "starter")
        boxes = shown.wait_window(name="^Tolva Marvolen : Ostrelia$", timeout=60)
        self.assertEqual(len(boxes), 1, self.output_of(starter))
        shown.close_window(boxes[0])
        self.assertEqual(self.wait_exit(starter, 30), 101, self.output_of(starter))


if __name__ == "__main__":
    winharness.main()
