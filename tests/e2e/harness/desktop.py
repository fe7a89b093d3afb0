"""A private desktop account: HOME and XDG folders, with a recording default handler.

The handler is a desktop entry registered in mimeapps.list as the default application for the
schemes and types in `handled` (by default https, http, mailto, tel, the custom scheme
"ostrelia-jeu", text/plain and text/html). Its program appends each argument, one per line, to
`record`. http, the custom scheme and the file types are registered too, although nothing should
ever hand them to the system, so that a wrong hand-off shows up in the record instead of vanishing.
"""

import os
import time

HANDLER_ID = "tolva-e2e-opener.desktop"
DEFAULT_HANDLED = (
    "x-scheme-handler/https",
    "x-scheme-handler/http",
    "x-scheme-handler/mailto",
    "x-scheme-handler/tel",
    "x-scheme-handler/ostrelia-jeu",
    "text/plain",
    "text/html",
)


class Profile:
    def __init__(self, folder, handled=DEFAULT_HANDLED):
        self.folder = os.path.abspath(folder)
        self.home = os.path.join(self.folder, "home")
        self.data = os.path.join(self.home, ".local", "share")
        self.config = os.path.join(self.home, ".config")
        self.cache = os.path.join(self.home, ".cache")
        self.runtime = os.path.join(self.folder, "runtime")
        self.record = os.path.join(self.folder, "opened.txt")
        self.handled = tuple(handled)

    def create(self):
        for path in (self.data, self.config, self.cache, self.runtime,
                     os.path.join(self.data, "applications")):
            os.makedirs(path, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        program = os.path.join(self.folder, "record-open")
        with open(program, "w") as out:
            out.write("#!/bin/sh\n"
                      "# Stands in for the desktop's browser, mail and phone programs.\n"
                      f"for arg in \"$@\"; do printf '%s\\n' \"$arg\" >> '{self.record}'; done\n")
        os.chmod(program, 0o755)
        # Unquoted when it can be: xdg-open (which wine's shell calls) takes a quoted program
        # for a name that does not exist and falls back to the system's browser.
        exec_program = f'"{program}"' if " " in program else program
        with open(os.path.join(self.data, "applications", HANDLER_ID), "w") as out:
            out.write("[Desktop Entry]\nType=Application\nName=Tolva e2e opener\n"
                      f"Exec={exec_program} %u\nNoDisplay=true\n"
                      f"MimeType={';'.join(self.handled)};\n")
        with open(os.path.join(self.config, "mimeapps.list"), "w") as out:
            for section in ("Default Applications", "Added Associations"):
                out.write(f"[{section}]\n")
                for kind in self.handled:
                    out.write(f"{kind}={HANDLER_ID};\n" if section.startswith("Added")
                              else f"{kind}={HANDLER_ID}\n")
        return self

    def env(self):
        return {
            "HOME": self.home,
            "XDG_DATA_HOME": self.data,
            "XDG_CONFIG_HOME": self.config,
            "XDG_CACHE_HOME": self.cache,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "XDG_CONFIG_DIRS": "/etc/xdg",
        }

    def opened(self):
        """The arguments the handler was started with so far, in order."""
        try:
            with open(self.record) as record:
                return [line.rstrip("\n") for line in record]
        except FileNotFoundError:
            return []

    def wait_opened(self, count=1, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            opened = self.opened()
            if len(opened) >= count:
                return opened
            time.sleep(0.05)
        return self.opened()
