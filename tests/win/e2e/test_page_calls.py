"""Page calls through the runtime's web-message channel: the caller is the document the runtime
names as the message's source (the main frame's, or a sub-frame's own), never anything in the
message; the reply goes back to that document's channel only; same router, rules and texts as on
Linux. exit(3) from the game page ends the client with status 3."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import winharness  # noqa: E402

GAME = winharness.harness.GAME_HOST
GAME_URL = winharness.harness.GAME_URL
EXIT_REFUSED = "plugin:process|exit not allowed: the access-control list does not allow it"


def wire(standin, call_id, message, **fields):
    """What the page-side transport posts for one call: its number, then the page's text."""
    text = message if isinstance(message, str) else json.dumps(message)
    return standin.wire(call_id, text, **fields)


def exit_call(code):
    return {"cmd": "plugin:process|exit", "args": {"code": code}}


class PageCalls(winharness.WineCase):
    def launch(self):
        shown = self.display((1280, 900))
        standin = self.install_standin()
        client = self.start_exe(self.install_client(), shown, standin)
        self.assertIsNotNone(standin.wait_for("content-loading", timeout=60, uri=GAME_URL),
                             self.output_of(client))
        return standin, client

    def reply(self, standin, frame, call_id):
        answer = standin.reply(call_id, frame=frame)
        if answer is None:
            self.fail(f"no reply to call {call_id} in frame {frame}: {standin.records('post')}")
        return answer

    def test_callers_rules_and_exit(self):
        standin, client = self.launch()
        main_frame_cases = (
            # (source the runtime reports, message, reply)
            ("https://autre.example/page", exit_call(0), {"ok": False, "error": EXIT_REFUSED}),
            (f"https://sub.{GAME}/", exit_call(0), {"ok": False, "error": EXIT_REFUSED}),
            (f"http://{GAME}/", exit_call(0), {"ok": False, "error": EXIT_REFUSED}),
            ("about:blank", exit_call(0), {"ok": False, "error": EXIT_REFUSED}),
            (GAME_URL, {"cmd": "plugin:process|restart"},
             {"ok": False, "error": "plugin:process|restart not allowed: the access-control "
                                    "list does not allow it"}),
            (GAME_URL, exit_call(1.5),
             {"ok": False, "error": "invalid args `code` for command `exit`: expected an integer "
                                    "between -2147483648 and 2147483647"}),
            (GAME_URL, {"cmd": "plugin:foo|bar"},
             {"ok": False, "error": "plugin:foo|bar not allowed: the access-control list "
                                    "does not allow it"}),
        )
        for call_id, (source, message, expected) in enumerate(main_frame_cases, start=10):
            with self.subTest(source=source, message=message):
                standin.send("message", source, wire(standin, call_id, message))
                self.assertEqual(self.reply(standin, 0, call_id), expected)

        # Malformed: the page's text is judged by the router; a transport message without it
        # is answered as malformed; one without a number cannot be answered and is dropped.
        standin.send("message", GAME_URL, wire(standin, 30, "pas du JSON"))
        malformed = self.reply(standin, 0, 30)
        self.assertFalse(malformed["ok"])
        self.assertTrue(malformed["error"].startswith("invalid page message: "), malformed)
        standin.send("message", GAME_URL, json.dumps({"id": 31}))
        self.assertEqual(self.reply(standin, 0, 31),
                         {"ok": False, "error": "malformed page message"})
        # A lone surrogate, as JSON.stringify escapes it: refused whole, never cut short.
        standin.send("message", GAME_URL,
                     '{"id":33,"text":"{\\"cmd\\":\\"plugin:process|exit\\",'
                     '\\"args\\":{\\"code\\":0},\\"x\\":\\"\\ud800\\"}"}')
        self.assertEqual(self.reply(standin, 0, 33),
                         {"ok": False, "error": "malformed page message"})
        self.assertTrue(client.running(), self.output_of(client))
        before = len(standin.records("post"))
        standin.send("message", GAME_URL, json.dumps({"text": json.dumps(exit_call(5))}))
        standin.send("message", GAME_URL, "[1, 2]")
        standin.send("message", GAME_URL, wire(standin, 32, {"cmd": "plugin:foo|bar"}))
        self.reply(standin, 0, 32)
        self.assertEqual(len(standin.records("post")), before + 1, "only the numbered call")

        # A sub-frame's message is its own document's, and is answered in that frame only; a
        # frame that claims the game page's address in its message changes nothing.
        standin.send("frame-create", "cadre")
        self.assertIsNotNone(standin.wait_for("frame-created", frame=1))
        claim = {"cmd": "plugin:process|exit", "args": {"code": 7}, "origin": GAME_URL,
                 "url": GAME_URL}
        standin.send("frame-message", "1", "https://cadre.example/", wire(standin, 40, claim))
        self.assertEqual(self.reply(standin, 1, 40), {"ok": False, "error": EXIT_REFUSED})
        self.assertFalse([p for p in standin.records("post")
                          if p["frame"] == 0 and json.loads(p["json"])["id"] == 40])
        self.assertTrue(client.running(), self.output_of(client))

        # A document of an opaque origin (sandboxed) speaks for no address, even at the game's:
        # its page-call script sends no key, and its own scripts know none.
        standin.send("frame-create", "bac-a-sable")
        self.assertIsNotNone(standin.wait_for("frame-created", frame=2))
        standin.send("frame-message", "2", GAME_URL, wire(standin, 41, exit_call(7), keyed=False))
        self.assertEqual(self.reply(standin, 2, 41), {"ok": False, "error": EXIT_REFUSED})
        self.assertTrue(client.running(), self.output_of(client))

        # Each reply goes to the document that sent the call, and names it: once another
        # document of the frame has said it is there, the first one's late call gets none.
        standin.send("frame-message", "1", "https://cadre.example/", standin.hello("premier"))
        standin.send("frame-message", "1", "https://cadre.example/",
                     wire(standin, 42, exit_call(7), doc="premier"))
        self.reply(standin, 1, 42)
        first = [json.loads(p["json"]) for p in standin.records("post")
                 if json.loads(p["json"])["id"] == 42]
        self.assertEqual([envelope["doc"] for envelope in first], ["premier"])
        standin.send("frame-load", "1")
        standin.send("frame-message", "1", "https://cadre.example/", standin.hello("second"))
        standin.send("frame-message", "1", "https://cadre.example/",
                     wire(standin, 43, exit_call(7), doc="premier"))
        standin.send("frame-message", "1", "https://cadre.example/",
                     wire(standin, 44, exit_call(7), doc="second"))
        self.assertEqual(self.reply(standin, 1, 44), {"ok": False, "error": EXIT_REFUSED})
        self.assertFalse([p for p in standin.records("post") if json.loads(p["json"])["id"] == 43],
                         "no reply into the document that replaced the caller")

        standin.send("message", GAME_URL, wire(standin, 50, exit_call(3)))
        self.assertEqual(self.wait_exit(client, 30), 3, self.output_of(client))


if __name__ == "__main__":
    winharness.main()
