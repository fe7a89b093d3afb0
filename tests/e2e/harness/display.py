"""Xvfb, openbox and the X queries the tests make (xwininfo, xprop, xdotool, wmctrl, import),
and the windows they cover, unmap or minimise.

Each `Display` is a private Xvfb: the sandbox's private /tmp holds its socket and lock file and its
abstract socket lives in the sandbox's own network namespace, so displays of tests running in
parallel can never meet, whatever their numbers. Xvfb picks the number itself (-displayfd).
"""

import os
import re
import shutil
import subprocess
import time
from dataclasses import dataclass

OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>{top}</top><bottom>{bottom}</bottom><left>{left}</left><right>{right}</right></margins>
  <desktops><number>1</number></desktops>
  <focus><focusNew>yes</focusNew></focus>
</openbox_config>
"""


def need(tool):
    path = shutil.which(tool)
    if path is None:
        raise RuntimeError(f"{tool} is not installed (scripts/install-deps installs it)")
    return path


def _value(xprop_output):
    """The value in xprop's "NAME(TYPE) = value" or "NAME(TYPE): value", or None if unset."""
    match = re.match(r"^[^(\s]+\([^)]*\)\s*(?:=|:)\s*(.*)", xprop_output, re.S)
    return match.group(1).strip() if match else None


@dataclass
class Geometry:
    x: int
    y: int
    width: int
    height: int


class Display:
    """An X server of the given size; with `window_manager`, openbox runs on it.

    `margins` (top, bottom, left, right) are kept free of windows by openbox, as a panel would
    be: they shrink and move the work area that openbox announces in _NET_WORKAREA.
    """

    def __init__(self, folder, size=(1920, 1080), window_manager=False, margins=(0, 0, 0, 0)):
        self.folder = os.path.abspath(folder)
        self.size = size
        self.window_manager = window_manager
        self.margins = margins
        self.name = None
        self._xvfb = None
        self._wm = None

    def start(self):
        os.makedirs(self.folder, exist_ok=True)
        read, write = os.pipe()
        width, height = self.size
        with open(os.path.join(self.folder, "xvfb.log"), "w") as log:
            self._xvfb = subprocess.Popen(
                [need("Xvfb"), "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=log)
        os.close(write)
        with os.fdopen(read) as ready:
            number = ready.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start: see " + os.path.join(self.folder, "xvfb.log"))
        self.name = ":" + number
        if self.window_manager:
            self._start_openbox()
        return self

    def _start_openbox(self):
        rc = os.path.join(self.folder, "openbox-rc.xml")
        top, bottom, left, right = self.margins
        with open(rc, "w") as out:
            out.write(OPENBOX_RC.format(top=top, bottom=bottom, left=left, right=right))
        with open(os.path.join(self.folder, "openbox.log"), "w") as log:
            self._wm = subprocess.Popen(
                [need("openbox"), "--config-file", rc], env=self.env(dict(os.environ)),
                stdout=subprocess.DEVNULL, stderr=log)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            if self.root_property("_NET_SUPPORTING_WM_CHECK") and self.work_area() is not None:
                return
            time.sleep(0.05)
        raise RuntimeError("openbox did not take the display")

    def close(self):
        for process in (self._wm, self._xvfb):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self._wm = self._xvfb = None

    def env(self, base=None):
        env = {} if base is None else base
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def _x(self, *cmd, check=True):
        env = self.env(dict(os.environ, LC_ALL="C.UTF-8"))
        result = subprocess.run(cmd, env=env, capture_output=True,
                                text=True, timeout=20)
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(cmd)}: {result.stderr.strip()}")
        return result.stdout

    # Queries.

    def root_property(self, name):
        return _value(self._x(need("xprop"), "-root", name, check=False))

    def property(self, window, name):
        """xprop's whole text for the property, or None when the window does not have it."""
        out = self._x(need("xprop"), "-id", str(window), name, check=False)
        return out if _value(out) is not None else None

    def work_area(self):
        """(x, y, width, height): the WM's announced work area, or the whole screen without one."""
        if not self.window_manager:
            return Geometry(0, 0, *self.size)
        value = self.root_property("_NET_WORKAREA")
        if not value:
            return None
        x, y, w, h = (int(v) for v in value.split(",")[:4])
        return Geometry(x, y, w, h)

    def frame_extents(self, window):
        """(left, right, top, bottom) of the frame the WM drew around `window`."""
        value = _value(self._x(need("xprop"), "-id", str(window), "_NET_FRAME_EXTENTS",
                               check=False))
        return tuple(int(v) for v in value.split(",")) if value else (0, 0, 0, 0)

    def geometry(self, window):
        """The client area of `window` in root coordinates, read with xwininfo."""
        out = self._x(need("xwininfo"), "-id", str(window))
        field = lambda name: int(re.search(name + r":\s+(-?\d+)", out).group(1))
        return Geometry(field("Absolute upper-left X"), field("Absolute upper-left Y"),
                        field("Width"), field("Height"))

    def title(self, window):
        out = self._x(need("xprop"), "-id", str(window), "_NET_WM_NAME")
        match = re.search(r'= "(.*)"\s*$', out)
        return match.group(1).replace('\\"', '"') if match else None

    def windows(self, pid=None, name=None, visible=True):
        """Ids of the windows whose _NET_WM_PID is `pid` and/or whose name matches `name`."""
        cmd = [need("xdotool"), "search"] + (["--onlyvisible"] if visible else [])
        if pid is not None and name is not None:
            cmd += ["--all", "--pid", str(pid), "--name", name]
        elif pid is not None:
            cmd += ["--pid", str(pid)]
        else:
            cmd += ["--name", name or "."]
        out = self._x(*cmd, check=False)
        return [int(w) for w in out.split()]

    def wait_window(self, pid=None, name=None, timeout=20, count=1):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.windows(pid=pid, name=name)
            if len(found) >= count:
                return found
            time.sleep(0.1)
        return self.windows(pid=pid, name=name)

    def wait_managed(self, window, timeout=20):
        """Waits until the window manager has taken `window` (it sets WM_STATE on the windows it
        manages); True once it has."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.property(window, "WM_STATE"):
                return True
            time.sleep(0.05)
        return False

    # Actions.

    def click(self, window, x, y, button=1, modifiers=()):
        """Move the pointer to (x, y) inside `window` and click, with keys held (e.g. "ctrl")."""
        cmd = [need("xdotool"), "mousemove", "--window", str(window), str(x), str(y)]
        for key in modifiers:
            cmd += ["keydown", key]
        cmd += ["click", str(button)]
        for key in reversed(modifiers):
            cmd += ["keyup", key]
        self._x(*cmd)

    def move(self, window, x, y):
        self._x(need("xdotool"), "windowmove", "--sync", str(window), str(x), str(y))

    def drag(self, source, start, target, end):
        """Press the first button at `start` in `source`, move in small steps (past the drag
        threshold, then to `end` in `target`) and release it there, as a player drags."""
        xdotool = need("xdotool")
        cmd = [xdotool, "mousemove", "--window", str(source), str(start[0]), str(start[1]),
               "mousedown", "1"]
        for step in range(1, 6):
            cmd += ["sleep", "0.1", "mousemove", "--window", str(source),
                    str(start[0] + 4 * step), str(start[1] + 4 * step)]
        for step in range(1, 6):
            cmd += ["sleep", "0.15", "mousemove", "--window", str(target),
                    str(end[0] * step // 5), str(end[1] * step // 5)]
        cmd += ["sleep", "0.5", "mousemove", "--window", str(target), str(end[0] + 2),
                str(end[1] + 2), "sleep", "0.5", "mouseup", "1"]
        self._x(*cmd)

    def key(self, window, *keys):
        """Type keys (xdotool names, e.g. "F5", "ctrl+r") into `window`, after focusing it."""
        self._x(need("xdotool"), "windowactivate", "--sync", str(window), check=False)
        self._x(need("xdotool"), "windowfocus", "--sync", str(window))
        self._x(need("xdotool"), "key", "--clearmodifiers", *keys)

    def close_window(self, window):
        """Ask the WM to close `window`: it sends the client WM_DELETE_WINDOW, as its close
        button does. Needs a window manager."""
        if not self.window_manager:
            raise RuntimeError("closing a window the way a user does needs the window manager")
        self._x(need("wmctrl"), "-i", "-c", hex(window))

    def cover(self):
        """A window over the whole screen, on top (ImageMagick's display with its backdrop): the
        process to stop to uncover the screen."""
        return subprocess.Popen([need("display"), "-backdrop", "-size", "8x8", "xc:gray50"],
                                env=self.env(dict(os.environ)), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def unmap(self, window):
        """Unmap `window` behind its program's back, as when another workspace is shown."""
        self._x(need("xdotool"), "windowunmap", "--sync", str(window))

    def map(self, window):
        self._x(need("xdotool"), "windowmap", "--sync", str(window))

    def minimise(self, window):
        self._x(need("xdotool"), "windowminimize", "--sync", str(window))

    def activate(self, window):
        self._x(need("xdotool"), "windowactivate", "--sync", str(window))

    def screenshot(self, path, window="root"):
        self._x(need("import"), "-window", str(window), path)
        return path

    def colour_at(self, path, x, y):
        """(r, g, b) of one pixel of a screenshot, 0-255."""
        channel = lambda c: f"%[fx:int(255*p{{{x},{y}}}.{c}+0.5)]"
        out = self._x(need("convert"), path, "-format",
                      ",".join(channel(c) for c in "rgb"), "info:")
        return tuple(int(v) for v in out.strip().split(","))

    def brightest_in(self, path, x, y, width, height):
        """The highest grey level (0-255) in a rectangle of a screenshot."""
        return self._grey_in(path, x, y, width, height, "maxima")

    def darkest_in(self, path, x, y, width, height):
        """The lowest grey level (0-255) in a rectangle of a screenshot."""
        return self._grey_in(path, x, y, width, height, "minima")

    def _grey_in(self, path, x, y, width, height, which):
        out = self._x(need("convert"), path, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                      "-colorspace", "gray", "-format", f"%[fx:{which}]", "info:")
        return round(float(out.strip()) * 255)
