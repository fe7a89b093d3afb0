#!/usr/bin/env python3
"""Size of the Windows executable as it ships: stripped, with the DLLs it imports.

    python3 bench/windows_size.py [build/windows/app/tolva-ostrelia.exe]

Prints the stripped size beside the 1 MiB target, and each imported DLL marked as a system DLL,
Microsoft's WebView2 loader (loaded at run time from the executable's folder, so never imported)
or other (a C or C++ runtime that should have been linked statically).
"""

import os
import re
import subprocess
import sys
import tempfile

SYSTEM = {"advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll",
          "kernel32.dll", "msvcrt.dll", "normaliz.dll", "ole32.dll", "oleaut32.dll",
          "shell32.dll", "shlwapi.dll", "user32.dll", "uxtheme.dll", "version.dll",
          "ws2_32.dll", "shcore.dll", "dwmapi.dll"}
TARGET = 1024 * 1024


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else "build/windows/app/tolva-ostrelia.exe"
    with tempfile.TemporaryDirectory() as folder:
        stripped = os.path.join(folder, "stripped.exe")
        subprocess.run(["x86_64-w64-mingw32-strip", "-o", stripped, exe], check=True)
        size = os.path.getsize(stripped)
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", stripped], check=True,
                              capture_output=True, text=True).stdout
    print(f"{exe}: {os.path.getsize(exe)} bytes as built, {size} bytes stripped "
          f"({size / 1024:.0f} KiB; target under {TARGET // 1024} KiB: "
          f"{'met' if size < TARGET else 'MISSED'})")
    others = 0
    for name in re.findall(r"DLL Name: (\S+)", dump):
        kind = "system" if name.lower() in SYSTEM else "other"
        others += kind == "other"
        print(f"  imports {name:<16} {kind}")
    print("  WebView2Loader.dll: loaded at run time from the executable's folder")
    return 1 if others else 0


if __name__ == "__main__":
    sys.exit(main())
