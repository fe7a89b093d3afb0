"""`E2ETestCase` and `main()`: a unittest test file of the real client in the sandbox.

A test file ends with `harness.main()`. Run outside the sandbox, it re-executes itself inside
(see sandbox.py); inside, it sets up the sandbox and the test server once for the file, then runs
unittest with the remaining arguments. Harness options (before unittest's own):

  --client PATH   the program under test (default: $TOLVA_CLIENT)
  --work DIR      folder for everything the tests write (default: a new folder in /var/tmp)
  --artifacts DIR where screenshots are saved (default: DIR/artifacts)

Each test gets a fresh route table, a fresh private account (`self.profile`) and its own folder
(`self.folder`); displays and programs it starts are stopped when it ends.
"""

import argparse
import atexit
import os
import re
import shutil
import sys
import tempfile
import time
import traceback
import unittest

from . import desktop, display, hosts, proc, sandbox, server

# The colour test pages give what a click must reach ('#cde'): once a screenshot shows it where
# the click goes, the page is laid out and painted there, and the window takes the click.
CLICK_COLOUR = (204, 221, 238)


class _Options:
    client = None
    work = None
    artifacts = None
    sandbox = None
    server = None


options = _Options()


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--client", default=os.environ.get("TOLVA_CLIENT"))
    parser.add_argument("--work")
    parser.add_argument("--artifacts")
    known, rest = parser.parse_known_args()
    try:
        sandbox.enter()
        options.client = os.path.abspath(known.client) if known.client else None
        options.work = os.path.abspath(known.work or tempfile.mkdtemp(prefix="tolva-e2e-",
                                                                     dir="/var/tmp"))
        _fresh_folder(options.work)
        options.artifacts = os.path.abspath(known.artifacts or
                                            os.path.join(options.work, "artifacts"))
        os.makedirs(options.artifacts, exist_ok=True)
        options.sandbox = sandbox.Sandbox(os.path.join(options.work, "sandbox")).setup()
        options.server = server.start(options.sandbox.ca, options.work)
        atexit.register(options.sandbox.close)
        atexit.register(options.server.close)
    except Exception:  # the machine cannot run the suite: say so and fail, never skip
        traceback.print_exc()
        print("e2e: the sandbox could not be set up; the end-to-end tests cannot run here",
              file=sys.stderr)
        sys.exit(1)
    print(f"e2e: work folder {options.work}", file=sys.stderr)
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)


MARKER = ".tolva-e2e-work"


def _fresh_folder(path):
    """Empty a work folder of an earlier run; refuse to empty a folder the harness did not make."""
    if os.path.isdir(path) and os.listdir(path):
        if not os.path.exists(os.path.join(path, MARKER)):
            raise RuntimeError(f"{path} is not empty and is no e2e work folder")
        shutil.rmtree(path)
    os.makedirs(path, exist_ok=True)
    open(os.path.join(path, MARKER), "w").close()


def base_env(profile, shown_on=None):
    """The environment of a program under test: a plain desktop session, nothing inherited."""
    env = {
        "PATH": "/usr/local/bin:/usr/bin:/bin",
        "LANG": "C.UTF-8",
        "TMPDIR": "/tmp",
        "NO_AT_BRIDGE": "1",
    }
    env.update(profile.env())
    if options.sandbox and options.sandbox.bus_address:
        env["DBUS_SESSION_BUS_ADDRESS"] = options.sandbox.bus_address
    if shown_on is not None:
        shown_on.env(env)
    return env


def is_dark_blue(colour):
    """The game's dark blue, as the failure page and the wait for the first page show it."""
    r, g, b = colour
    return r < 60 and g < 90 and 30 < b < 140 and b > r


class E2ETestCase(unittest.TestCase):
    needs_client = True

    def setUp(self):
        if options.server is None:
            self.fail("run this file through harness.main() (it sets up the sandbox)")
        if self.needs_client and not (options.client and os.access(options.client, os.X_OK)):
            self.fail(f"the client program is missing: {options.client!r} (give --client)")
        safe = re.sub(r"[^A-Za-z0-9_.-]", "_", self.id().split(".", 1)[-1])
        self.folder = os.path.join(options.work, "tests", safe)
        os.makedirs(self.folder, exist_ok=True)
        self.server = options.server
        self.server.reset()
        self._profiles = 0
        self.profile = self.new_profile()
        self._displays = []
        self._programs = []
        self.addCleanup(self._stop_all)

    def _stop_all(self):
        for program in reversed(self._programs):
            program.stop()
        for shown in reversed(self._displays):
            shown.close()

    # Set-up helpers.

    def new_profile(self, handled=desktop.DEFAULT_HANDLED):
        """A fresh private account (HOME, XDG folders, recording handler) in this test's folder."""
        self._profiles += 1
        folder = os.path.join(self.folder, f"account{self._profiles}")
        return desktop.Profile(folder, handled).create()

    def display(self, size=(1920, 1080), window_manager=False, margins=(0, 0, 0, 0)):
        name = f"display{len(self._displays)}"
        shown = display.Display(os.path.join(self.folder, name), size, window_manager, margins)
        self._displays.append(shown)
        return shown.start()

    def run_game(self, page, routes=(), window_manager=False):
        """Serve `page` at the game URL and the other `routes` ((key, Response) pairs), then
        start the client on a display of its own: `self.shown`, `self.client`."""
        for key, response in routes:
            self.server.route(key, response)
        self.serve_game(page)
        self.shown = self.display(window_manager=window_manager)
        self.client = self.start_client(self.shown)
        return self.client

    def serve_game(self, response):
        """Serve `response` (a Response or an HTML text) at the game URL."""
        if isinstance(response, str):
            response = server.Response(body=response)
        self.server.route((hosts.GAME_HOST, "/launcher.php"), response)

    def env(self, shown_on=None, profile=None, **changes):
        env = base_env(profile or self.profile, shown_on)
        for key, value in changes.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def start(self, cmd, env, name="program"):
        program = proc.Program(cmd, env, self.folder, name)
        self._programs.append(program)
        return program.start()

    def start_client(self, shown_on, args=(), env=None, name="client"):
        return self.start([options.client, *args], env or self.env(shown_on), name)

    # Observation helpers.

    def wait_game_request(self, timeout=30):
        return self.server.wait_for_request(timeout, host=hosts.GAME_HOST, method="GET",
                                            path="/launcher.php?client=native")

    def report(self, name, timeout=30, host=hosts.GAME_HOST):
        """The first report `name` from `host`; fails (with the client's output) without one."""
        found = self.server.wait_for_report(timeout, name=name, host=host)
        self.assertIsNotNone(found, f"no report {name}" + self.output_of(self.client))
        return found

    def main_window(self):
        return self.shown.wait_window(pid=self.client.pid)[0]

    def wait_exit(self, program, timeout=20):
        status = program.wait(timeout)
        self.assertIsNotNone(status, f"{program.name} still runs after {timeout} s"
                             + self.output_of(program))
        return status

    def output_of(self, program):
        return (f"\n--- {program.name} stdout ---\n{program.stdout()[-3000:]}"
                f"\n--- {program.name} stderr ---\n{program.stderr()[-3000:]}")

    def own_messages(self, program):
        """The program's standard error without the web engine's helper processes' warnings
        (they share it; e.g. WebKitWebProcess finds no accessibility bus in the sandbox)."""
        return [line for line in program.stderr().splitlines()
                if line.strip() and not re.match(r"^\*\* \(WebKit\w+Process:\d+\)", line)]

    def wait_failure_page(self, shown_on, window, program, name, timeout=30):
        """Waits until `window` shows the client's failure page (its dark blue with the card in
        the middle, not a white or blank page); the last screenshot is kept as `name`."""
        deadline = time.monotonic() + timeout
        while True:
            path = self.screenshot(shown_on, name, window)
            geometry = shown_on.geometry(window)
            corner = shown_on.colour_at(path, 20, 20)
            middle = shown_on.colour_at(path, geometry.width // 2, geometry.height // 2)
            if is_dark_blue(corner) and middle != corner:
                return path
            if time.monotonic() >= deadline:
                self.fail(f"{name}: no failure page; corner {corner}, middle {middle}"
                          + self.output_of(program))
            time.sleep(0.5)

    def wait_colour(self, shown_on, window, point, colour=CLICK_COLOUR, name="painted",
                    timeout=30):
        """Waits until `window` shows `colour` (within 2 per channel) at `point`; the last
        screenshot is kept as `name`."""
        deadline = time.monotonic() + timeout
        while True:
            path = self.screenshot(shown_on, name, window)
            seen = shown_on.colour_at(path, *point)
            if all(abs(a - b) <= 2 for a, b in zip(seen, colour)):
                return path
            if time.monotonic() >= deadline:
                self.fail(f"{name}: {colour} never showed at {point}; last {seen}")
            time.sleep(0.1)

    def click_when_shown(self, window, point, colour=CLICK_COLOUR):
        """A real click at `point` of `window`, once the page shows `colour` there."""
        self.wait_colour(self.shown, window, point, colour, "before-click")
        self.shown.click(window, *point)

    def screenshot(self, shown_on, name, window="root"):
        safe = re.sub(r"[^A-Za-z0-9_.-]", "_", name)
        return shown_on.screenshot(os.path.join(options.artifacts, safe + ".png"), window)
