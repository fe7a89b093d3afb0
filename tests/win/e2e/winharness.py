"""The Windows client under wine, in the end-to-end sandbox of tests/e2e/harness.

Each test file gets one private wine prefix in its work folder, made once (wineboot) and shared by
its tests. `WineCase.start_client` runs tolva-ostrelia.exe from a folder of the test's own, with
Microsoft's WebView2Loader.dll beside it unless the test says otherwise. `install_standin` puts the
stand-in runtime (tests/win/standin_runtime) where the loader looks for an installed runtime, and
`Standin` reads what it recorded and sends it events to fire.

Programs: --client names tolva-ostrelia.exe (its folder holds WebView2Loader.dll); the stand-in is
named by $TOLVA_WIN_STANDIN (EmbeddedBrowserWebView.dll), the client that grants the system
services to the game page by $TOLVA_WIN_SERVICES_CLIENT (tests/win/services_client).
"""

import json
import re
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))

import harness  # noqa: E402
from harness import case  # noqa: E402

main = harness.main
LAUNCH_FAILURE = "impossible de lancer le client Tolva Marvolen : Ostrelia: "
STABLE_CHANNEL = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
STANDIN_VERSION = "144.0.3719.77"
LOADER = "WebView2Loader.dll"


def wine_program():
    # Debian's wine64 package installs its loader outside PATH.
    for candidate in (shutil.which("wine64"), "/usr/lib/wine/wine64", shutil.which("wine")):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    raise AssertionError("wine64 is not installed")


def windows_path(path):
    """The path as the Windows program sees it: wine maps Z: to the root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# The system's network list manager (CLSID_NetworkListManager).
NETWORK_LIST_MANAGER = "{DCB00C01-570F-4A9B-8D69-199FDBA5723B}"


class Prefix:
    """A private wine prefix, made once per test file."""

    def __init__(self, folder):
        self.folder = folder
        self.wine = wine_program()

    def env(self, base):
        env = dict(base)
        env.update({
            "WINEPREFIX": self.folder,
            "WINEDEBUG": "-all",
            # No Mono or Gecko installers: the client needs neither.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        })
        return env

    def create(self, base_env):
        if os.path.exists(os.path.join(self.folder, "system.reg")):
            return self
        env = self.env(base_env)
        env.pop("DISPLAY", None)
        # wineboot sometimes fails on a loaded machine: a second try starts from an empty prefix.
        for attempt in (1, 2):
            made = subprocess.run([self.wine, "wineboot", "-i"], env=env, timeout=180,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            self.wineserver_wait(env)
            if made.returncode == 0:
                return self
            if attempt == 1:
                shutil.rmtree(self.folder, ignore_errors=True)
        raise RuntimeError(f"wineboot -i failed ({made.returncode}): "
                           + made.stderr.decode(errors="replace")[-2000:])

    def wineserver_wait(self, env):
        server = shutil.which("wineserver") or "/usr/lib/wine/wineserver64"
        subprocess.run([server, "-w"], env=env, timeout=60, check=False)

    def run(self, args, base_env, timeout=60):
        return subprocess.run([self.wine, *args], env=self.env(base_env), timeout=timeout,
                              capture_output=True, text=True)


class Standin:
    """The stand-in runtime's record of calls (JSON lines) and its queue of events to fire."""

    def __init__(self, folder):
        self.log_path = os.path.join(folder, "standin-log.jsonl")
        self.commands_path = os.path.join(folder, "standin-commands.txt")
        open(self.commands_path, "w").close()

    def env(self):
        return {"OSTRELIA_STANDIN_LOG": windows_path(self.log_path),
                "OSTRELIA_STANDIN_COMMANDS": windows_path(self.commands_path)}

    def channel_key(self):
        """The key the client (its latest instance) put in its page-call script: what documents
        of an origin send."""
        for record in reversed(self.records("script")):
            found = re.search(r"self\.origin === 'null' \? '' : '([0-9a-f]+)'", record["source"])
            if found:
                return found.group(1)
        raise AssertionError("the client installed no page-call script")

    def wire(self, call_id, text, doc="document-1", keyed=True):
        """What the page-side transport posts for one call of document `doc`: its number, then
        the page's text; `keyed`: as a document of an origin sends it (a sandboxed one cannot)."""
        fields = {"id": call_id, "doc": doc, "text": text}
        if keyed:
            fields["key"] = self.channel_key()
        return json.dumps(fields, separators=(",", ":"))

    def hello(self, doc, keyed=True):
        """What a document's page-call script posts first: the document replies now go to."""
        fields = {"id": 0, "hello": True, "doc": doc}
        if keyed:
            fields["key"] = self.channel_key()
        return json.dumps(fields, separators=(",", ":"))

    def records(self, event=None):
        try:
            with open(self.log_path, encoding="utf-8") as log:
                lines = [json.loads(line) for line in log if line.endswith("\n")]
        except FileNotFoundError:
            return []
        return [r for r in lines if event is None or r.get("event") == event]

    def wait_for(self, event, timeout=30, count=1, **fields):
        deadline = time.monotonic() + timeout
        while True:
            found = [r for r in self.records(event)
                     if all(r.get(k) == v for k, v in fields.items())]
            if len(found) >= count:
                return found[count - 1]
            if time.monotonic() > deadline:
                return None
            time.sleep(0.05)

    def reply(self, call_id, frame=None, timeout=30):
        """The decoded reply the client posted to call `call_id` (into `frame`, when given: 0 is
        the main frame), or None once `timeout` passed without it."""
        deadline = time.monotonic() + timeout
        while True:
            for post in self.records("post"):
                envelope = json.loads(post["json"])
                if envelope.get("id") == call_id and frame in (None, post["frame"]):
                    return json.loads(envelope["reply"])
            if time.monotonic() > deadline:
                return None
            time.sleep(0.05)

    def send(self, *words):
        """Queue one event for the stand-in to fire: its verb, then its arguments; the last one
        may hold spaces."""
        line = " ".join(words)
        assert "\n" not in line
        with open(self.commands_path, "a", encoding="utf-8") as commands:
            commands.write(line + "\n")


class WineCase(harness.E2ETestCase):
    prefix = None

    def setUp(self):
        super().setUp()
        if WineCase.prefix is None:
            WineCase.prefix = Prefix(os.path.join(case.options.work, "wineprefix"))
            WineCase.prefix.create(self.env())
        self.wine = WineCase.prefix

    def wine_env(self, shown_on=None, **changes):
        env = self.wine.env(self.env(shown_on))
        env.update({k: v for k, v in changes.items() if v is not None})
        return env

    def install_client(self, with_loader=True, program=None):
        """A folder of this test's own holding the client, or another `program` beside which
        the build put the loader (and Microsoft's loader)."""
        folder = os.path.join(self.folder, "program")
        os.makedirs(folder, exist_ok=True)
        client = program or case.options.client
        shutil.copy(client, folder)
        if with_loader:
            shutil.copy(os.path.join(os.path.dirname(client), LOADER), folder)
        return os.path.join(folder, os.path.basename(client))

    def install_standin(self, hive="HKCU"):
        """The stand-in runtime installed under this test's folder and registered as the stable
        channel's runtime in `hive`; answers the Standin that talks to it."""
        dll = os.environ.get("TOLVA_WIN_STANDIN")
        if not dll or not os.path.exists(dll):
            raise AssertionError("TOLVA_WIN_STANDIN does not name the stand-in runtime")
        application = os.path.join(self.folder, "runtime", "Application", STANDIN_VERSION)
        target = os.path.join(application, "EBWebView", "x64")
        os.makedirs(target, exist_ok=True)
        shutil.copy(dll, os.path.join(target, "EmbeddedBrowserWebView.dll"))
        key = f"{hive}\\Software\\Microsoft\\EdgeUpdate\\ClientState\\{STABLE_CHANNEL}"
        args = ["reg", "add", key, "/v", "EBWebView", "/d", windows_path(application), "/f"]
        if hive == "HKLM":
            args.append("/reg:32")
        done = self.wine.run(args, self.env())
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.addCleanup(self.wine.run, ["reg", "delete", key, "/f"] +
                        (["/reg:32"] if hive == "HKLM" else []), self.env())
        return Standin(self.folder)

    def install_network_standin(self):
        """The stand-in network list manager (tests/win/network_standin) registered in the
        prefix in place of wine's, which never reports a change; it reports the connectivity a
        test sends the stand-in runtime as "connectivity N"."""
        dll = os.environ.get("TOLVA_WIN_NETWORK_STANDIN")
        if not dll or not os.path.exists(dll):
            raise AssertionError("TOLVA_WIN_NETWORK_STANDIN does not name the stand-in manager")
        copy = os.path.join(self.folder, "network", "network_standin.dll")
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copy(dll, copy)
        key = f"HKLM\\Software\\Classes\\CLSID\\{NETWORK_LIST_MANAGER}\\InprocServer32"
        before = self.wine.run(["reg", "query", key, "/ve"], self.env())
        wine_own = next((line.split("REG_SZ", 1)[1].strip() for line in before.stdout.splitlines()
                         if "REG_SZ" in line), "netprofm.dll")
        for args in (["/ve", "/d", windows_path(copy)], ["/v", "ThreadingModel", "/d", "Both"]):
            done = self.wine.run(["reg", "add", key, *args, "/f"], self.env())
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.addCleanup(self.wine.run, ["reg", "add", key, "/ve", "/d", wine_own, "/f"],
                        self.env())

    def start_exe(self, exe, shown_on=None, standin=None, args=(), name="client", env=None):
        env = self.wine_env(shown_on, **(standin.env() if standin else {}), **(env or {}))
        return self.start([self.wine.wine, exe, *args], env, name)

    def wait_until(self, probe, timeout=30, what="the awaited state"):
        """The first true value `probe()` gives; fails the test when none came within `timeout`
        (a bound for a loaded machine, not a delay: it returns as soon as the state is there)."""
        deadline = time.monotonic() + timeout
        while True:
            found = probe()
            if found:
                return found
            if time.monotonic() > deadline:
                self.fail(f"{what() if callable(what) else what}: not within {timeout} s")
            time.sleep(0.1)

    def messages(self, program):
        """Standard error without wine's own lines, its line ends as on Linux."""
        text = program.stderr().replace("\r\n", "\n")
        return "".join(line for line in text.splitlines(keepends=True)
                       if not line.startswith(("wine:", "fixme:", "err:", "warn:")))
