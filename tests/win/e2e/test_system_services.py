"""What the system services a page may be granted ask of Windows, through the client that grants
them to the game page (tests/win/services_client; the product grants them to no page): relaunch
starts the executable again and ends this instance with 0; open_path hands a file to the program
its type is registered with (or to the program `with`) and a folder to the file manager (wine's
explorer, whose window is titled by the folder); reveal_item_in_dir opens the item's folder."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import winharness  # noqa: E402

GAME_URL = winharness.harness.GAME_URL


def wire(standin, call_id, cmd, args=None):
    return standin.wire(call_id, json.dumps({"cmd": cmd, "args": args or {}}))


class SystemServices(winharness.WineCase):
    def launch(self):
        program = os.environ.get("TOLVA_WIN_SERVICES_CLIENT")
        if not program or not os.path.exists(program):
            raise AssertionError("TOLVA_WIN_SERVICES_CLIENT does not name the services client")
        shown = self.display((1280, 900))
        standin = self.install_standin()
        client = self.start_exe(self.install_client(program=program), shown, standin)
        self.assertIsNotNone(standin.wait_for("content-loading", timeout=60, uri=GAME_URL),
                             self.output_of(client))
        return shown, standin, client

    def call(self, standin, call_id, cmd, args=None):
        standin.send("message", GAME_URL, wire(standin, call_id, cmd, args))
        answer = standin.reply(call_id)
        if answer is None:
            self.fail(f"no reply to {cmd}: {standin.records('post')}")
        return answer

    def register_text_files(self):
        """Text files open with winebrowser, which hands them to the desktop's default program
        (the harness's recording handler); the prefix names no program for them, and wine reads
        the classes of the machine only."""
        classes = r"HKLM\Software\Classes"
        for args in ([rf"{classes}\.txt", "/ve", "/d", "OstreliaE2E.Text", "/f"],
                     [rf"{classes}\OstreliaE2E.Text\shell\open\command", "/ve", "/d",
                      'winebrowser "%1"', "/f"]):
            done = self.wine.run(["reg", "add", *args], self.env())
            self.assertEqual(done.returncode, 0, done.stderr)

    def open_sentinel(self, standin, call_id):
        """Hands one more text file to its program and waits until the handler got it; answers
        what the handler had got before it (the calls before this one handed that over)."""
        sentinel = self.item("sentinelle.txt")
        self.assertEqual(self.call(standin, call_id, "plugin:opener|open_path",
                                   {"path": winharness.windows_path(sentinel)}),
                         {"ok": True, "value": None})

        def got_sentinel():
            opened = self.profile.opened()
            return opened if any(path.endswith(sentinel) for path in opened) else None

        opened = self.wait_until(got_sentinel, timeout=20,
                                 what=lambda: f"the sentinel opened: {self.profile.opened()}")
        self.assertTrue(opened[-1].endswith(sentinel), opened)
        return opened[:-1]

    def item(self, *names, text="partie\n"):
        path = os.path.join(self.folder, *names)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text)
        return path

    def test_relaunch_starts_the_executable_again_and_ends_this_instance(self):
        shown, standin, client = self.launch()
        first = standin.records("create-environment")[0]["process"]
        self.assertEqual(self.call(standin, 1, "plugin:process|restart"),
                         {"ok": True, "value": None})
        self.assertEqual(self.wait_exit(client, 30), 0, self.output_of(client))
        self.assertEqual(self.messages(client), "")

        relaunched = standin.wait_for("create-environment", count=2, timeout=60)
        self.assertIsNotNone(relaunched, self.output_of(client))
        self.assertNotEqual(relaunched["process"], first)
        self.assertIsNotNone(standin.wait_for("content-loading", count=2, uri=GAME_URL))
        self.assertEqual(len(shown.wait_window(name="Tolva Marvolen : Ostrelia")), 1)
        # The new instance is the client as before: the game page ends it.
        standin.send("message", GAME_URL, wire(standin, 2, "plugin:process|exit", {"code": 0}))
        self.assertIsNotNone(standin.wait_for("controller-closed", count=2),
                             standin.records("command"))

    def test_open_path_hands_files_to_their_program_and_folders_to_the_file_manager(self):
        self.register_text_files()
        shown, standin, client = self.launch()
        notes = self.item("notes.txt")
        path = winharness.windows_path(notes)
        self.assertEqual(self.call(standin, 1, "plugin:opener|open_path", {"path": path}),
                         {"ok": True, "value": None})
        opened = self.profile.wait_opened(1, timeout=20)
        self.assertEqual(len(opened), 1, opened)
        self.assertTrue(opened[0].endswith(notes), opened)

        # With a program: that program, given the path as its one argument.
        with_program = self.item("avec espace", "lettre.txt")
        self.assertEqual(self.call(standin, 2, "plugin:opener|open_path",
                                   {"path": winharness.windows_path(with_program),
                                    "with": "winebrowser"}),
                         {"ok": True, "value": None})
        opened = self.profile.wait_opened(2, timeout=20)
        self.assertEqual(len(opened), 2, opened)
        self.assertTrue(opened[1].endswith(with_program), opened)

        folder = os.path.dirname(self.item("dossier-ouvert", "carte.txt"))
        self.assertEqual(self.call(standin, 3, "plugin:opener|open_path",
                                   {"path": winharness.windows_path(folder)}),
                         {"ok": True, "value": None})
        self.assertEqual(len(shown.wait_window(name="^dossier-ouvert$", timeout=30)), 1)

        missing = self.call(standin, 4, "plugin:opener|open_path",
                            {"path": winharness.windows_path(os.path.join(self.folder, "absent"))})
        self.assertFalse(missing["ok"])
        self.assertTrue(missing["error"].startswith("the shell could not open it: error "),
                        missing)
        # Neither the folder nor the missing path reached the handler: a file handed over after
        # them is the next thing it got.
        self.assertEqual(self.open_sentinel(standin, 5), opened, "only the two files")
        self.assertTrue(client.running(), self.output_of(client))

    def test_reveal_opens_the_folder_of_the_item(self):
        self.register_text_files()
        shown, standin, client = self.launch()
        revealed = self.item("dossier-revele", "sauvegarde.txt")
        self.assertEqual(self.call(standin, 1, "plugin:opener|reveal_item_in_dir",
                                   {"paths": [winharness.windows_path(revealed)]}),
                         {"ok": True, "value": None})
        self.assertEqual(len(shown.wait_window(name="^dossier-revele$", timeout=30)), 1)

        absent = winharness.windows_path(os.path.join(self.folder, "absent.txt"))
        self.assertEqual(self.call(standin, 2, "plugin:opener|reveal_item_in_dir",
                                   {"paths": [absent]}),
                         {"ok": False, "error": f"the item {absent} does not exist"})
        self.assertEqual(self.open_sentinel(standin, 3), [], "nothing goes to the desktop's handler")
        self.assertTrue(client.running(), self.output_of(client))


if __name__ == "__main__":
    winharness.main()
