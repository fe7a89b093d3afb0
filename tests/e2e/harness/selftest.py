"""Proves the sandbox itself, with WebKitGTK's reference browser standing in for the client:
TLS to the test hosts, the private hosts file, the request log, page reports, the recording
default handler, and that nothing can reach a real network from inside.

    /usr/bin/python3 tests/e2e/harness/selftest.py [--work DIR]
"""

import os
import socket
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import pages  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


class SandboxTest(harness.E2ETestCase):
    needs_client = False

    def test_only_loopback_and_no_name_service(self):
        self.assertEqual([name for _, name in socket.if_nameindex()], ["lo"])
        for name in harness.TEST_HOSTS:
            self.assertEqual(socket.gethostbyname(name), "127.0.0.1")
        with self.assertRaises(OSError):
            socket.getaddrinfo("example.com", 443)

    def test_default_handler_records_what_the_system_is_asked_to_open(self):
        urls = ["mailto:joueur@example.com?subject=Salut", "tel:+33123456789",
                "https://autre.example/chemin?q=1#f"]
        for url in urls:
            subprocess.run(["gio", "open", url], env=self.env(), check=True, timeout=20)
        self.assertEqual(self.profile.wait_opened(len(urls)), urls)

    def test_web_engine_trusts_the_test_ca_and_pages_report(self):
        self.assertTrue(os.access(MINIBROWSER, os.X_OK), MINIBROWSER + " is missing")
        self.serve_game(pages.page(head_script="report(Object.assign({name: 'seen'}, "
                                               "markerState()));"))
        shown = self.display()
        browser = self.start([MINIBROWSER, harness.GAME_URL], self.env(shown), "minibrowser")
        request = self.wait_game_request()
        self.assertIsNotNone(request, "no request for the game URL" + self.output_of(browser))
        self.assertEqual((request["scheme"], request["port"]), ("https", 443))
        seen = self.server.wait_for_report(name="seen")
        self.assertIsNotNone(seen, self.output_of(browser))
        self.assertEqual((seen["native"], seen["frame"], seen["host"]),
                         ("undefined", "main", harness.GAME_HOST))
        self.assertTrue(shown.wait_window(pid=browser.pid))
        self.screenshot(shown, "harness-minibrowser")


if __name__ == "__main__":
    harness.main()
