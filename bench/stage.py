"""What every benchmark of the client starts with: its command line, and one sandbox of the
end-to-end harness (private network, the game host served by the test server over HTTPS, an Xvfb
display 1920x1080) with a private account for each program it measures.

    args = stage.parse(stage.parser(__doc__, "/var/tmp/tolva-bench-x", runs=3))
    with stage.Stage(args.work) as on:
        setups = on.setups(programs, names)
        for round_number, order in stage.rounds(names, args.runs):
            ...

The start-up bench's peers (the programs a player could use instead) are here too, as the other
benches measure against them.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import case, desktop, display, hosts, sandbox, server  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
OURS = "tolva-ostrelia"
PEERS = ("MiniBrowser", "surf", "chromium --app")


def parser(doc, work, runs=None, variants=False):
    """--client and --work (default `work`) for every bench; --runs (default `runs`) unless it is
    None; with `variants`, --only and --variant (other builds of the client measured beside it)."""
    found = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    found.add_argument("--client", required=True)
    if runs is not None:
        found.add_argument("--runs", type=int, default=runs)
    found.add_argument("--work", default=work)
    if variants:
        found.add_argument("--only", action="append",
                           help="measure only these programs (first word of the name, or a "
                                "label)")
        found.add_argument("--variant", action="append", nargs="+", default=[],
                           metavar="LABEL PATH [NAME=VALUE]",
                           help="also measure this build of the client, with these variables "
                                "added")
    return found


def parse(found, argv=None):
    """The arguments, checked, with absolute paths (the sandbox starts the script anew)."""
    args = found.parse_args(argv)
    if getattr(args, "runs", 1) < 1:
        found.error("--runs must be at least 1")
    if hasattr(args, "variant"):
        try:
            args.variant = [parse_variant(words) for words in args.variant]
        except argparse.ArgumentTypeError as error:
            found.error(str(error))
    args.client = os.path.abspath(args.client)
    args.work = os.path.abspath(args.work)
    return args


def parse_variant(words):
    """(label, absolute path, extra environment) of one --variant."""
    if len(words) < 2 or any("=" not in word for word in words[2:]):
        raise argparse.ArgumentTypeError("--variant LABEL PATH [NAME=VALUE ...]")
    label, path = words[0], os.path.abspath(words[1])
    return label, path, dict(word.split("=", 1) for word in words[2:])


def is_chosen(name, only):
    """Whether --only (None: everything) names this program by its first word or its label."""
    return not only or name.split()[0].rstrip(",") in only


def programs_measured(client, variants, profile_home):
    """(name, command, extra environment) of ours, then its variants, then the peers."""
    chromium = ["/usr/bin/chromium", "--app=" + hosts.GAME_URL,
                "--user-data-dir=" + os.path.join(profile_home, "chromium"),
                "--no-first-run", "--no-default-browser-check"]
    if os.geteuid() == 0:  # inside the sandbox every program runs as (mapped) root
        chromium.append("--no-sandbox")
    ours = [(OURS, [client], {})]
    ours += [(label, [path], extra) for label, path, extra in variants]
    return ours + [
        ("MiniBrowser", [MINIBROWSER, hosts.GAME_URL], {}),
        ("surf", ["/usr/bin/surf", hosts.GAME_URL], {}),
        ("chromium --app", chromium, {}),
    ]


def rounds(names, count):
    """(round number, the names in that round's order): the order rotates each round, so that no
    program always comes first after another one."""
    for number in range(count):
        shift = number % len(names)
        yield number, names[shift:] + names[:shift]


class Stage:
    """The sandbox, the test server (`web`) and the display (`shown`) of one bench run: set up
    on entry (the script is started anew inside the sandbox first), closed on exit."""

    def __init__(self, work, window_manager=False):
        self.work = work
        self.window_manager = window_manager
        self.box = self.web = self.shown = None

    def __enter__(self):
        sandbox.enter()
        case._fresh_folder(self.work)
        try:
            self.box = sandbox.Sandbox(os.path.join(self.work, "sandbox")).setup()
            case.options.sandbox = self.box  # base_env takes the session bus from it
            self.web = server.start(self.box.ca, self.work)
            self.shown = display.Display(os.path.join(self.work, "display"),
                                         window_manager=self.window_manager).start()
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *_):
        for part in (self.shown, self.web, self.box):
            if part is not None:
                part.close()

    def setup(self, name, cmd_of, extra=None):
        """(command, environment, run folder) of one program, with a fresh account of its own;
        `cmd_of(home)` gives its command line for the account's home."""
        key = re.sub(r"[^A-Za-z0-9_.-]+", "-", name)
        profile = desktop.Profile(os.path.join(self.work, "accounts", key)).create()
        cmd = cmd_of(profile.home)
        if os.path.basename(cmd[0]) == "chromium":
            self.box.ca.trust_in_nss(profile.home)
        env = dict(case.base_env(profile, self.shown), **(extra or {}))
        return cmd, env, os.path.join(self.work, "runs", key)

    def setups(self, programs, names):
        """{name: (command, environment, run folder)} of the programs named, where
        `programs(home)` lists (name, command, extra environment) for an account's home."""
        found = {}
        for name in names:
            def cmd_of(home, name=name):
                return next(cmd for n, cmd, _ in programs(home) if n == name)
            extra = next(e for n, _, e in programs("") if n == name)
            found[name] = self.setup(name, cmd_of, extra)
        return found
