#!/usr/bin/env python3
"""The launcher page in Chromium's engine (the engine of WebView2), under the policy our asset
server sends.

Serves exactly what `assetcheck PATH` prints (status, headers, body; run anew for every request,
so every load gets fresh nonces) from loopback HTTP servers, and drives Debian's headless chromium
over the DevTools protocol (--remote-debugging-pipe). Everything runs inside a private network
namespace, so the page's probe of the game host can reach nothing but loopback.

usage: launcher_chromium.py --assetcheck PATH --out DIR [--chromium /usr/bin/chromium]
"""

import argparse
import base64
import http.server
import json
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

PROBING = "Connexion à la République…"
UNREACHABLE = "Le serveur est momentanément inaccessible."
STYLED_BACKGROUND = "rgb(3, 29, 55)"  # body background #031d37
BADGE_BACKGROUND = "rgb(239, 65, 53)"  # #ef4135


def enter_private_network(argv):
    """Re-runs this script inside a new network namespace with only loopback up."""
    if os.environ.get("OSTRELIA_PRIVATE_NET") == "1":
        subprocess.run([shutil.which("ip") or "/usr/sbin/ip", "link", "set", "lo", "up"],
                       check=True)
        return None
    env = dict(os.environ, OSTRELIA_PRIVATE_NET="1")
    unshare = ["unshare", "--net"] if os.geteuid() == 0 else \
        ["unshare", "--user", "--map-root-user", "--net"]
    return subprocess.run(unshare + [sys.executable, os.path.abspath(__file__)] + argv,
                          env=env).returncode


def assert_isolated():
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.settimeout(2)
    try:
        probe.connect(("192.0.2.1", 443))  # TEST-NET-1: must not even be routable here
    except OSError:
        return
    finally:
        probe.close()
    raise SystemExit("not in a private network namespace: refusing to run")


def parse_response(raw):
    head, _, body = raw.partition(b"\r\n\r\n")
    lines = head.decode("utf-8").split("\r\n")
    _, status, reason = lines[0].split(" ", 2)
    headers = [tuple(line.split(": ", 1)) for line in lines[1:]]
    return int(status), reason, headers, body


class AssetServer:
    """One loopback origin answering with assetcheck's output, optionally altered."""

    def __init__(self, assetcheck, variant):
        self.assetcheck, self.variant, self.served = assetcheck, variant, []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                path = self.path.split("?", 1)[0]
                raw = subprocess.run([outer.assetcheck, path], check=True,
                                     capture_output=True).stdout
                status, reason, headers, body = outer.alter(*parse_response(raw))
                outer.served.append((path, status, headers, body))
                self.send_response(status, reason)
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def alter(self, status, reason, headers, body):
        if self.variant == "tampered" and body.startswith(b"<!doctype html>"):
            # Same behaviour, other bytes: two spaces more before the closing tag.
            assert b"connect();\n</script>" in body
            body = body.replace(b"connect();\n</script>", b"connect();  \n</script>")
        if self.variant == "wrong-nonce":
            headers = [(n, re.sub(r"'nonce-(\d+)'", lambda m: "'nonce-%d'" % (int(m[1]) + 1), v))
                       if n == "Content-Security-Policy" else (n, v) for n, v in headers]
        return status, reason, headers, body


class HeldGameHost:
    """A listener on the game host's HTTPS port that accepts and never answers: the probe hangs."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 443))
        self.sock.listen(16)
        self.connections, self.open = [], True
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while self.open:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            if not self.open:
                conn.close()
                return
            self.connections.append(conn)

    def close(self):
        self.open = False
        try:
            self.sock.shutdown(socket.SHUT_RDWR)  # wakes the blocked accept
        except OSError:
            pass
        self.sock.close()
        for conn in self.connections:
            conn.close()


class DevTools:
    """The DevTools protocol over --remote-debugging-pipe (NUL-separated JSON on fds 3 and 4)."""

    def __init__(self, chromium, user_data_dir, game_host, as_root):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + user_data_dir,
                 "--remote-debugging-pipe", "--window-size=900,700", "--hide-scrollbars",
                 # Only the game host resolves, to loopback, where the test decides what listens.
                 "--host-resolver-rules=MAP %s 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"
                 % game_host]
        if as_root:
            flags.append("--no-sandbox")
        command = 'exec "$0" "$@" 3<&%d 4>&%d' % (to_browser_r, from_browser_w)
        self.process = subprocess.Popen(
            ["sh", "-c", command, chromium] + flags + ["about:blank"],
            pass_fds=(to_browser_r, from_browser_w), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(os.path.dirname(user_data_dir), "chromium.log"), "wb"),
            env=dict(os.environ, HOME=os.path.dirname(user_data_dir)))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer, self.next_id, self.events, self.session = b"", 0, [], None
        try:
            targets = self.call("Target.getTargets")["targetInfos"]
            page = next(t for t in targets if t["type"] == "page")
            self.session = self.call("Target.attachToTarget", targetId=page["targetId"],
                                     flatten=True)["sessionId"]
            self.call("Page.enable")
            self.call("Runtime.enable")
        except BaseException:
            self.process.kill()
            self.process.wait()
            raise

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([self.from_browser], [], [], remaining)[0]:
                raise TimeoutError("no answer from chromium")
            chunk = os.read(self.from_browser, 65536)
            if not chunk:
                raise RuntimeError("chromium closed the DevTools pipe")
            self.buffer += chunk
        message, _, self.buffer = self.buffer.partition(b"\0")
        return json.loads(message)

    def call(self, method, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if self.session and not method.startswith("Target."):
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + 30
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError("evaluation failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def click(self, selector):
        box = self.evaluate("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                            " return [r.x + r.width / 2, r.y + r.height / 2]; })()"
                            % json.dumps(selector))
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left",
                      clickCount=1)

    def close(self):
        try:
            self.call("Browser.close")
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()
            self.process.wait()


STATE = """(() => {
  const panel = document.getElementById("panel"), retry = document.getElementById("retry");
  const spinner = document.querySelector(".spinner");
  return {
    ready: document.readyState,
    error: panel ? panel.classList.contains("error") : null,
    location: location.href,
    message: (document.getElementById("message") || {}).textContent ?? null,
    retry: retry ? getComputedStyle(retry).display : null,
    badge: spinner ? getComputedStyle(spinner, "::after").content : null,
    badgeBackground: spinner ? getComputedStyle(spinner, "::after").backgroundColor : null,
    background: document.body ? getComputedStyle(document.body).backgroundColor : null,
    scriptRan: typeof connect === "function",
  };
})()"""


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, what, condition, detail=""):
        print("%s %s %s" % ("ok  " if condition else "FAIL", what, detail if not condition else ""))
        if not condition:
            self.failures.append(what)


def wait_for(tools, predicate, seconds=20):
    deadline = time.monotonic() + seconds
    while True:
        try:
            state = tools.evaluate(STATE)
        except RuntimeError:
            # The document may be between navigations; look again.
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)
            continue
        if predicate(state) or time.monotonic() > deadline:
            return state
        time.sleep(0.1)


def nonces_match(served):
    """In each served page the style nonce equals the header's, and no two pages share one."""
    seen = []
    for path, _, headers, body in served:
        if path not in ("/", "/index.html"):
            continue
        page = re.search(rb'<style nonce="(\d+)">', body)
        header = re.search(r"style-src [^;]*'nonce-(\d+)'", dict(headers)["Content-Security-Policy"])
        if not page or not header or page[1].decode() != header[1]:
            return False
        seen.append(header[1])
    return len(seen) > 0 and len(seen) == len(set(seen))


def run(args):
    assert_isolated()
    checks = Checks()
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="launcher-chromium-")
    servers = {v: AssetServer(args.assetcheck, v) for v in ("plain", "tampered", "wrong-nonce")}
    page = subprocess.run([args.assetcheck, "/"], check=True, capture_output=True).stdout
    game_host = re.search(rb'const GAME_URL = "https://([^/"]+)/', page)[1].decode()
    # Chromium refuses its sandbox to root, and in the user namespace that an ordinary user gets
    # here it runs as the namespace's root too.
    as_root = os.geteuid() == 0
    tools, held = None, None
    try:
        tools = DevTools(args.chromium, os.path.join(work, "profile"), game_host, as_root)
        # 1. No game server: the probe fails and the page shows Unreachable.
        tools.navigate(servers["plain"].origin + "/")
        state = wait_for(tools, lambda s: s["error"])
        checks.expect("unreachable: error state", state["error"] is True, state)
        checks.expect("unreachable: message", state["message"] == UNREACHABLE, state)
        checks.expect("unreachable: retry button shown", state["retry"] == "block", state)
        checks.expect("unreachable: \"!\" badge", state["badge"] == '"!"' and
                      state["badgeBackground"] == BADGE_BACKGROUND, state)
        checks.expect("stylesheet applies (nonce accepted)",
                      state["background"] == STYLED_BACKGROUND, state)
        checks.expect("inline script runs (hash accepted)", state["scriptRan"] is True, state)
        tools.evaluate("document.fonts.ready.then(() => true)")
        tools.screenshot(os.path.join(args.out, "unreachable.png"))

        # 2. "Réessayer" goes back to Probing; a game host that never answers keeps it there.
        held = HeldGameHost()
        tools.click("#retry")
        state = wait_for(tools, lambda s: s["error"] is False and len(held.connections) > 0, 10)
        checks.expect("retry: probing again", state["error"] is False and
                      state["message"] == PROBING, state)
        checks.expect("retry: button hidden", state["retry"] == "none", state)
        checks.expect("retry: the probe went to the game host", len(held.connections) > 0)
        tools.screenshot(os.path.join(args.out, "probing.png"))
        held.close()
        state = wait_for(tools, lambda s: s["error"])
        checks.expect("failed probe: unreachable again", state["error"] is True and
                      state["message"] == UNREACHABLE, state)

        # 3. Script bytes that differ from the recorded hash: the script never runs.
        held = HeldGameHost()
        tools.navigate(servers["tampered"].origin + "/")
        # Complete: the script ran or was refused; it did not run, so it sends no probe later.
        state = wait_for(tools, lambda s: s["ready"] == "complete")
        checks.expect("tampered script: stays on the initial markup", state["error"] is False and
                      state["message"] == PROBING and state["retry"] == "none", state)
        checks.expect("tampered script: did not run", state["scriptRan"] is False, state)
        checks.expect("tampered script: no probe sent", len(held.connections) == 0)
        checks.expect("tampered script: still styled", state["background"] == STYLED_BACKGROUND)
        tools.screenshot(os.path.join(args.out, "tampered.png"))
        held.close()
        held = None

        # 4. A header nonce that differs from the page's: the style element is refused.
        tools.navigate(servers["wrong-nonce"].origin + "/")
        state = wait_for(tools, lambda s: s["error"])
        checks.expect("wrong nonce: unstyled", state["background"] != STYLED_BACKGROUND, state)
        checks.expect("wrong nonce: the script still runs", state["scriptRan"] is True, state)
        tools.screenshot(os.path.join(args.out, "wrong-nonce.png"))

        checks.expect("served nonces: page equals header, fresh per response",
                      nonces_match(servers["plain"].served + servers["tampered"].served))
        icon = [s for s in servers["plain"].served if s[0] == "/icon.svg"]
        checks.expect("emblem served without policy",
                      icon and all("Content-Security-Policy" not in dict(s[2]) for s in icon))
    finally:
        if held:
            held.close()
        if tools:
            tools.close()
        log = os.path.join(work, "chromium.log")
        if os.path.exists(log):
            shutil.copy(log, os.path.join(args.out, "chromium.log"))
        shutil.rmtree(work, ignore_errors=True)
    print("screenshots in", args.out)
    return 1 if checks.failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--assetcheck", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    args = parser.parse_args()
    outer = enter_private_network(sys.argv[1:])
    if outer is not None:
        return outer
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
