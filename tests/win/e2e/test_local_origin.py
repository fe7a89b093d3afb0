"""The local origin on WebView2: requests of the client's own scheme, as the runtime hands them
to the client's resource handler, are answered whole from the built-in asset table (status,
headers with the policy and fresh nonces, body) to the origin's own documents only, and refused
to the game page; the scheme is registered with the runtime as secure with an authority, and
opened to no other origin."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import winharness  # noqa: E402

GAME_URL = winharness.harness.GAME_URL


def headers_of(record):
    lines = [line for line in record["headers"].split("\r\n") if line]
    return {name.lower(): value for name, value in (line.split(": ", 1) for line in lines)}


class LocalOrigin(winharness.WineCase):
    def test_answers_and_registration(self):
        shown = self.display((1280, 900))
        standin = self.install_standin()
        client = self.start_exe(self.install_client(), shown, standin)
        self.assertIsNotNone(standin.wait_for("content-loading", timeout=60, uri=GAME_URL),
                             self.output_of(client))
        options = standin.records("options")[0]
        self.assertEqual(options["schemes"], [{"name": "ostrelia", "secure": True,
                                               "authority": True, "allowed_origins": []}])
        self.assertEqual(options["target_version"], winharness.STANDIN_VERSION)
        self.assertEqual([r["uri"] for r in standin.records("resource-filter")], ["ostrelia://*"])

        def request(method, uri, *headers):
            # Counted before the request is sent: the stand-in may answer it at once.
            count = 1 + sum(r["uri"] == uri for r in standin.records("resource"))
            standin.send("resource", method, uri, *headers)
            record = standin.wait_for("resource", uri=uri, count=count)
            self.assertIsNotNone(record, uri)
            return record

        # The game page and its frames get nothing of the local origin, whatever they ask.
        game = f"https://{winharness.harness.GAME_HOST}"
        for headers in ((), (f"Origin={game}",), (f"Referer={GAME_URL}",),
                        ("Origin=ostrelia://localhost",), ("Origin=null",)):
            with self.subTest(headers=headers):
                refused = request("GET", "ostrelia://localhost/icon.svg", *headers)
                self.assertEqual(refused["status"], 403, refused)
                self.assertNotIn("<svg", refused["body"])

        # A document of the local origin itself is answered: the launcher page with the policy
        # and fresh nonces, the emblem with its type.
        standin.send("commit", "ostrelia://localhost/")
        self.assertIsNotNone(standin.wait_for("content-loading", uri="ostrelia://localhost/"))
        pages = [request("GET", "ostrelia://localhost/") for _ in range(2)]
        nonces = []
        for page in pages:
            self.assertEqual((page["status"], page["reason"]), (200, "OK"), page)
            headers = headers_of(page)
            self.assertTrue(headers["content-type"].startswith("text/html"), headers)
            policy = headers["content-security-policy"]
            nonce = re.search(r"'nonce-([^']+)'", policy).group(1)
            self.assertIn(nonce, page["body"])
            self.assertNotIn("__OSTRELIA_", page["body"])
            nonces.append(nonce)
        self.assertNotEqual(nonces[0], nonces[1], "a fresh nonce for every answer")

        icon = request("GET", "ostrelia://localhost/icon.svg", "Referer=ostrelia://localhost/")
        self.assertEqual(icon["status"], 200)
        self.assertEqual(headers_of(icon)["content-type"], "image/svg+xml")
        self.assertIn("<svg", icon["body"])
        head = request("HEAD", "ostrelia://localhost/icon.svg")
        self.assertEqual((head["status"], head["body"]), (200, ""))

        for method, uri, status in (("GET", "ostrelia://localhost/absent.html", 404),
                                    ("POST", "ostrelia://localhost/", 405),
                                    ("GET", "ostrelia://autre/", 404),
                                    ("GET", "ostrelia://localhost.evil/", 404),
                                    ("GET", "ostrelia://localhost:8080/", 404)):
            with self.subTest(method=method, uri=uri):
                self.assertEqual(request(method, uri)["status"], status)
        # Other schemes never reach the handler.
        self.assertFalse(request("GET", f"https://{winharness.harness.GAME_HOST}/")["intercepted"])
        self.assertTrue(client.running(), self.output_of(client))


if __name__ == "__main__":
    winharness.main()
