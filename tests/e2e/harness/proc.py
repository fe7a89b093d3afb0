"""A program started under test: captured output, a timeout, its exit status; process trees."""

import os
import signal
import subprocess
import time


class Program:
    """`cmd` started in its own session with `env`; stdout and stderr go to files in `folder`."""

    def __init__(self, cmd, env, folder, name="program"):
        self.cmd = list(cmd)
        self.env = dict(env)
        self.folder = os.path.abspath(folder)
        self.name = name
        self.process = None
        self.started = None
        self.stdout_path = os.path.join(self.folder, name + ".stdout")
        self.stderr_path = os.path.join(self.folder, name + ".stderr")

    def start(self):
        os.makedirs(self.folder, exist_ok=True)
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.started = time.monotonic()
            self.process = subprocess.Popen(self.cmd, env=self.env, stdout=out, stderr=err,
                                            stdin=subprocess.DEVNULL, start_new_session=True)
        return self

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout):
        """The exit status (negative: killed by that signal), or None if still running."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        """End the program, whatever it started in its session, and every process below it
        (taken before it ends: orphans leave its tree)."""
        if self.process is None:
            return
        below = descendants(self.process.pid)
        if self.process.poll() is None:
            for sig, grace in ((signal.SIGTERM, 3), (signal.SIGKILL, 5)):
                try:
                    os.killpg(self.process.pid, sig)
                except ProcessLookupError:
                    break
                if self.wait(grace) is not None:
                    break
        for pid in below:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        wait_gone(below, timeout=5)

    def stdout(self):
        return _read(self.stdout_path)

    def stderr(self):
        return _read(self.stderr_path)


def _read(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace")


def _parents():
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The command name may hold spaces and parentheses: split after the last ')'.
                fields = stat.read().rsplit(")", 1)[1].split()
            parents[int(entry)] = int(fields[1])
        except (OSError, IndexError, ValueError):
            continue
    return parents


def descendants(pid):
    """Every living process below `pid` (children, grandchildren, ...), not `pid` itself."""
    parents = _parents()
    found, frontier = [], [pid]
    while frontier:
        parent = frontier.pop()
        children = [p for p, pp in parents.items() if pp == parent]
        found += children
        frontier += children
    return found


def pss_kib(pids):
    """Proportional set size summed over `pids`, from /proc/<pid>/smaps_rollup, in KiB."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            continue
    return total


def tree_pss_kib(pid):
    return pss_kib([pid] + descendants(pid))


def alive(pid):
    """True while `pid` exists and is no zombie."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def wait_gone(pids, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not any(alive(pid) for pid in pids):
            return True
        time.sleep(0.1)
    return not any(alive(pid) for pid in pids)


def command_names(pids):
    names = []
    for pid in pids:
        try:
            with open(f"/proc/{pid}/comm") as comm:
                names.append(comm.read().strip())
        except OSError:
            pass
    return names
