"""The private network, mount and PID namespace that every end-to-end test runs in.

`enter()` re-executes the running script under `unshare` (with a user namespace when not root), so
that the whole test process, its servers and every program it starts live inside. PID 1 there is a
small init that reaps orphans (web processes outlive their parents) and ends with the test's status;
when it ends, the kernel kills whatever is left in the namespace.

`Sandbox.setup()` then makes the namespace look like a machine on which the test hosts exist:
loopback up with a second address, a private /etc/hosts and /etc/resolv.conf, the CA bundle with
the test CA bind-mounted over the system bundle, a private /tmp (so X sockets, lock files and
anything else in /tmp never meet another test's; folders under the old /tmp that the test uses
stay reachable) and, when dbus-daemon exists, a private session bus.
"""

import os
import shutil
import signal
import subprocess
import sys

from . import certs, hosts

INSIDE_ENV = "TOLVA_E2E_SANDBOX"
SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
XKB_OUTPUT_DIR = "/var/lib/xkb"


class SandboxUnavailable(RuntimeError):
    """The machine cannot give us the namespaces or tools the tests need: the tests must fail."""


def inside():
    return os.environ.get(INSIDE_ENV) == "1"


def unshare_command(argv):
    """The command line that runs argv inside fresh network, mount and PID namespaces."""
    unshare = shutil.which("unshare")
    if unshare is None:
        raise SandboxUnavailable("unshare (util-linux) is not installed")
    cmd = [unshare, "--net", "--mount", "--pid", "--fork", "--mount-proc", "--kill-child"]
    if os.geteuid() != 0:
        cmd += ["--user", "--map-root-user"]
    return cmd + list(argv)


def enter():
    """Re-execute this Python script inside the namespaces; return only once inside them.

    Outside, this never returns: the process becomes unshare, whose status is the test's status.
    Inside, as PID 1, it forks: the parent reaps every orphan and the child returns to run the test.
    """
    if not inside():
        env = dict(os.environ, **{INSIDE_ENV: "1"})
        argv = unshare_command([sys.executable, os.path.abspath(sys.argv[0])] + sys.argv[1:])
        try:
            os.execve(argv[0], argv, env)
        except OSError as error:
            raise SandboxUnavailable(f"cannot run {argv[0]}: {error}") from error
    if os.getpid() == 1:
        _run_as_init()


def _run_as_init():
    child = os.fork()
    if child == 0:
        return
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda signum, _frame: os.kill(child, signum))
    status = 1
    while True:
        try:
            pid, wait_status = os.wait()
        except ChildProcessError:
            break
        except InterruptedError:
            continue
        if pid == child:
            status = os.waitstatus_to_exitcode(wait_status)
            status = status if status >= 0 else 128 - status
            break
    os._exit(status)


def _run(*cmd):
    result = subprocess.run(cmd, capture_output=True, text=True)
    if result.returncode != 0:
        raise SandboxUnavailable(f"{' '.join(cmd)} failed: {result.stderr.strip()}")


def _paths_in_use(work):
    """The folders a test reads or writes: its work folder, the harness, its arguments and the
    programs its environment names."""
    paths = [work, os.path.dirname(os.path.abspath(__file__)), os.getcwd()]
    paths += [arg.split("=", 1)[-1] for arg in sys.argv if os.sep in arg]
    paths += [value for value in os.environ.values() if value.startswith(os.sep)]
    return [p for p in paths if os.path.exists(p)]


def _bind(source, target):
    _run("mount", "--bind", source, target)


class Sandbox:
    """Namespace-wide set-up, done once per test process, in the folder `work`."""

    def __init__(self, work):
        self.work = os.path.abspath(work)
        self.ca = None
        self.bus_address = None
        self._bus = None

    def setup(self):
        if not inside():
            raise SandboxUnavailable("Sandbox.setup() must run inside the namespaces (enter())")
        os.makedirs(self.work, exist_ok=True)
        _run("mount", "--make-rprivate", "/")
        self._network()
        self._etc()
        self.ca = certs.TestCA(os.path.join(self.work, "ca"))
        self.ca.create()
        _bind(self._bundle(), SYSTEM_BUNDLE)
        self._private_tmp()
        self._private_keymaps()
        self._start_bus()
        return self

    def _private_keymaps(self):
        """Xvfb compiles its keymap into /var/lib/xkb/server-<display>.xkm; every sandbox's first
        display is :0, so parallel tests would overwrite each other's keymap there."""
        if os.path.isdir(XKB_OUTPUT_DIR):
            _run("mount", "-t", "tmpfs", "-o", "mode=0755", "tmpfs", XKB_OUTPUT_DIR)

    def _private_tmp(self):
        """A fresh /tmp, through which the folders the test lives in stay reachable.

        A checkout, build or work folder may itself lie under /tmp (CI clones anywhere): each
        top-level entry of the old /tmp that holds one is opened before the new /tmp hides it and
        bound back in place through its descriptor.
        """
        kept = {}
        for path in _paths_in_use(self.work):
            parts = os.path.realpath(path).split(os.sep)
            if len(parts) > 2 and parts[1] == "tmp" and parts[2] not in kept:
                kept[parts[2]] = os.open(os.path.join("/tmp", parts[2]), os.O_PATH | os.O_DIRECTORY)
        try:
            _run("mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp")
            for name, fd in kept.items():
                os.makedirs(os.path.join("/tmp", name), exist_ok=True)
                # mount would otherwise resolve the descriptor's link to the now hidden path.
                _run("mount", "--no-canonicalize", "--bind", f"/proc/{os.getpid()}/fd/{fd}",
                     os.path.join("/tmp", name))
        finally:
            for fd in kept.values():
                os.close(fd)

    def _network(self):
        _run("ip", "link", "set", "lo", "up")
        _run("ip", "addr", "add", hosts.EXTRA_LOOPBACK, "dev", "lo")

    def _etc(self):
        etc = os.path.join(self.work, "etc")
        os.makedirs(etc, exist_ok=True)
        hosts_file = os.path.join(etc, "hosts")
        with open(hosts_file, "w") as out:
            out.write("127.0.0.1 localhost\n::1 localhost\n")
            for name in hosts.TEST_HOSTS:
                out.write(f"{hosts.LOOPBACK} {name}\n")
        _bind(hosts_file, "/etc/hosts")
        # No name server exists in here: any look-up of another name fails at once, locally.
        resolv = os.path.join(etc, "resolv.conf")
        with open(resolv, "w") as out:
            out.write("nameserver 127.0.0.1\noptions timeout:1 attempts:1\n")
        if os.path.exists("/etc/resolv.conf"):
            _bind(resolv, os.path.realpath("/etc/resolv.conf"))

    def _bundle(self):
        bundle = os.path.join(self.work, "ca", "bundle.crt")
        with open(bundle, "wb") as out:
            if os.path.exists(SYSTEM_BUNDLE):
                with open(SYSTEM_BUNDLE, "rb") as system:
                    out.write(system.read())
            with open(self.ca.ca_cert, "rb") as test_ca:
                out.write(b"\n" + test_ca.read())
        return bundle

    def _start_bus(self):
        daemon = shutil.which("dbus-daemon")
        if daemon is None:
            return
        # A real desktop has a session bus; without one, a single-instance application would
        # pass tests that a player's desktop fails.
        self._bus = subprocess.Popen(
            [daemon, "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.bus_address = self._bus.stdout.readline().strip() or None
        self._bus.stdout.close()

    def close(self):
        if self._bus is not None:
            self._bus.terminate()
            self._bus.wait()
            self._bus = None
