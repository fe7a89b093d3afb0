#!/usr/bin/env python3
"""Size of the Windows executable as it ships: stripped, with the DLLs it imports.

    python3 bench/windows_size.py [build/windows/app/tolva-ostrelia.exe]

Prints the stripped size beside the 1 MiB target, and each imported DLL marked as a system DLL,
Microsoft's WebView2 loader (loaded at run time from the executable's folder, so never imported)
or other (a C or C++ runtime that should have been linked statically). With the linker map that
the build writes beside the executable (tolva-ostrelia.map), also where the bytes go: code, data
and unwind tables by library, and the largest object files.
"""

import collections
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
# The output sections that hold the program's own bytes (the rest: imports, resources, relocations).
COUNTED = (".text", ".rdata", ".data", ".pdata", ".xdata")


def map_contributions(map_path):
    """Bytes of COUNTED output sections per input file, from the kept part of a GNU ld map."""
    lines = open(map_path, encoding="utf-8", errors="replace").read().split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("Linker script and memory map"))
    sizes = collections.Counter()
    output = pending = None
    for line in lines[start:]:
        section = re.match(r"^(\.\S+)\s+0x[0-9a-f]+\s+0x[0-9a-f]+", line)
        if section:
            output = section.group(1)
            continue
        if re.match(r"^ \S+\s*$", line):
            pending = line.strip()  # a long input section name; its address and size follow
            continue
        piece = re.match(r"^ (\S+)?\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        name = (piece.group(1) or pending) if piece else None
        pending = None
        if name and not name.startswith("*") and output in COUNTED:
            sizes[piece.group(3)] += int(piece.group(2), 16)
    return sizes


def print_contributions(map_path):
    files = map_contributions(map_path)
    libraries = collections.Counter()
    for name, size in files.items():
        libraries[os.path.basename(re.sub(r"\(.*\)$", "", name))] += size
    print(f"  by library ({', '.join(COUNTED)}; from {map_path}):")
    for name, size in libraries.most_common(12):
        print(f"    {size / 1024:7.1f} KiB  {name}")
    print("  largest object files:")
    for name, size in files.most_common(10):
        print(f"    {size / 1024:7.1f} KiB  {re.sub(r'^.*/', '', name)}")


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
    map_path = os.path.splitext(exe)[0] + ".map"
    if os.path.exists(map_path):
        print_contributions(map_path)
    return 1 if others else 0


if __name__ == "__main__":
    sys.exit(main())
