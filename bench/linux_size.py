#!/usr/bin/env python3
"""Size of the Linux client as it ships: the executable and the web-process extension, stripped.

    python3 bench/linux_size.py [build/release/app/tolva-ostrelia]

Prints both stripped sizes (the executable beside its 250 KB target), then for the executable
where the bytes go: its sections grouped (code, read-only data, unwind tables, dynamic linking,
writable data, and the padding that segment alignment adds), its symbols grouped by component
(from nm on the unstripped build; with LTO, inlined code counts where it was inlined) and the
largest symbols. Measure the release preset (`cmake --preset release`): other builds differ.
"""

import collections
import os
import re
import subprocess
import sys
import tempfile

TARGET = 250_000
GROUPS = {
    "code": (".init", ".plt", ".plt.got", ".plt.sec", ".text", ".fini"),
    "read-only data": (".rodata",),
    "unwind tables": (".eh_frame_hdr", ".eh_frame", ".gcc_except_table"),
    "dynamic linking": (".interp", ".gnu.hash", ".dynsym", ".dynstr", ".gnu.version",
                        ".gnu.version_r", ".rela.dyn", ".rela.plt", ".relr.dyn", ".dynamic",
                        ".got", ".got.plt"),
    "writable data": (".init_array", ".fini_array", ".data.rel.ro", ".data"),
}
# First match wins: a demangled name's leading namespace tells its component.
COMPONENTS = (
    ("nlohmann-json", r"^(\S+ )?(std::\S*<)?nlohmann::"),
    ("the GTK back end", r"^(\S+ )?shell::gtk::"),
    ("the platform's core", r"^(\S+ )?shell::"),
    ("URL Pattern", r"^(\S+ )?weburl::pattern::|^(\S+ )?weburl::UrlPattern|weburl::\(anonymous namespace\)::match"),
    ("URL parser, hosts, globs", r"^(\S+ )?weburl::"),
    ("the client", r"^(\S+ )?ostrelia::"),
    ("the C++ library's templates", r"^(\S+ )?(std|__gnu_cxx)::"),
)


def stripped_size(path, folder):
    out = os.path.join(folder, os.path.basename(path))
    subprocess.run(["strip", "-o", out, path], check=True)
    return out, os.path.getsize(out)


def sections(path):
    """{name: size} of the allocated sections."""
    text = subprocess.run(["readelf", "-SW", path], check=True, capture_output=True,
                          text=True).stdout
    sizes = {}
    for match in re.finditer(r"\]\s+(\S+)\s+\S+\s+[0-9a-f]+\s+[0-9a-f]+\s+([0-9a-f]+)\s+\S+\s+(\S*A\S*)",
                             text):
        sizes[match.group(1)] = int(match.group(2), 16)
    return sizes


def print_sections(path, size):
    sizes = sections(path)
    grouped = collections.Counter()
    for name, bytes_ in sizes.items():
        if name == ".bss":
            continue
        group = next((g for g, names in GROUPS.items() if name in names), "other")
        grouped[group] += bytes_
    print("  sections:")
    for group, bytes_ in grouped.most_common():
        print(f"    {bytes_:8d}  {group}")
    print(f"    {size - sum(grouped.values()):8d}  padding, headers, section names")


def symbols(path):
    """(size, demangled name) of each symbol, aliases (one address, several names) once."""
    text = subprocess.run(["nm", "-C", "-S", "--size-sort", path], check=True,
                          capture_output=True, text=True).stdout
    seen = set()
    for line in text.splitlines():
        address, size, _kind, name = line.split(" ", 3)
        if address in seen:
            continue
        seen.add(address)
        yield int(size, 16), name


def print_components(path):
    by_component = collections.Counter()
    largest = []
    for size, name in symbols(path):
        component = next((c for c, pattern in COMPONENTS if re.search(pattern, name)), "other")
        by_component[component] += size
        largest.append((size, name))
    print(f"  symbols by component (from {path}):")
    for component, size in by_component.most_common():
        print(f"    {size:8d}  {component}")
    print("  largest symbols:")
    for size, name in sorted(largest, reverse=True)[:12]:
        name = re.sub(r"nlohmann::json_abi_v\w+::basic_json<[^()]*?>(?=::|\s|$|\))", "json", name)
        print(f"    {size:8d}  {name[:110]}")


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else "build/release/app/tolva-ostrelia"
    webext = os.path.join(os.path.dirname(exe), "ostrelia-webext.so")
    with tempfile.TemporaryDirectory() as folder:
        stripped, size = stripped_size(exe, folder)
        print(f"{exe}: {os.path.getsize(exe)} bytes as built, {size} bytes stripped "
              f"(target under {TARGET}: {'met' if size < TARGET else 'MISSED'})")
        if os.path.exists(webext):
            _, webext_size = stripped_size(webext, folder)
            print(f"{webext}: {webext_size} bytes stripped")
        print_sections(stripped, size)
    print_components(exe)


if __name__ == "__main__":
    main()
