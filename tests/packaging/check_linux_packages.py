"""The Linux packages and the install rules: what the .deb, the .rpm and `cmake --install` put where,
the packages' own texts (no generator's stock text), the .deb's dependencies (dpkg-shlibdeps),
lintian and rpmlint, the desktop entry and AppStream metainfo as their validators see them, the
manual page, the emblem at every committed size, and each package's kind in the marker of its
executable (none in a plain install)."""

import argparse
import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import unittest
from xml.etree import ElementTree

APP_ID = "fr.tolva.ostrelia"
ICONS = {"16x16": "group/16x16.png", "24x24": "group/24x24.png", "32x32": "32x32.png",
         "48x48": "group/48x48.png", "64x64": "group/64x64.png", "128x128": "128x128.png",
         "256x256": "group/256x256.png", "128x128@2": "128x128@2x.png"}
UNSTAMPED = "_" * 16
SUMMARY = "Client natif de Tolva Marvolen : Ostrelia"
HOMEPAGE = "https://ostrelia.tolva.fr/"
CONTACT = "tolva <ostrelia@tolva.fr>"
# What lintian may still say, all at the info level: the compiler's .comment section, French words
# its English dictionary does not know, and a module whose few C library calls have no size known
# at compile time (so nothing to fortify).
LINTIAN_INFO_LEFT = {"binary-has-unneeded-section", "spelling-error-in-binary",
                     "typo-in-manual-page", "hardening-no-fortify-functions"}
args = None


def run(*cmd, **kwargs):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=240, **kwargs)


def checked(*cmd, **kwargs):
    result = run(*cmd, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(cmd)} failed ({result.returncode}):\n{result.stderr}")
    return result.stdout


def cache_value(name):
    for line in open(os.path.join(args.build, "CMakeCache.txt"), encoding="utf-8"):
        if line.startswith(name + ":"):
            return line.split("=", 1)[1].strip()
    raise AssertionError(f"{name} is not in the build's cache")


def expected_files():
    """The installed files, relative to the prefix."""
    libdir = cache_value("CMAKE_INSTALL_LIBDIR")
    if libdir == "lib":
        libdir += "/" + checked("dpkg-architecture", "-qDEB_HOST_MULTIARCH").strip()
    files = {"games/tolva-ostrelia", f"{libdir}/tolva-ostrelia/ostrelia-webext.so",
             f"share/applications/{APP_ID}.desktop", f"share/metainfo/{APP_ID}.metainfo.xml",
             "share/doc/tolva-ostrelia/copyright", "share/doc/tolva-ostrelia/changelog.gz",
             "share/man/man6/tolva-ostrelia.6.gz",
             f"share/icons/hicolor/scalable/apps/{APP_ID}.svg"}
    files |= {f"share/icons/hicolor/{size}/apps/{APP_ID}.png" for size in ICONS}
    return files


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def png_size(path):
    data = open(path, "rb").read(24)
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG"
    return struct.unpack(">II", data[16:24])


def kind_of(executable):
    return checked(args.tool, "--read", executable).strip()


def package(pattern):
    names = [n for n in os.listdir(args.packages) if re.fullmatch(pattern, n)]
    if len(names) != 1:
        raise AssertionError(f"expected one package {pattern} in {args.packages}: {names}")
    return os.path.join(args.packages, names[0])


def fresh(name):
    path = os.path.join(args.work, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


class LinuxPackages(unittest.TestCase):
    def test_deb(self):
        deb = package(r"tolva-ostrelia_0\.2\.1_amd64\.deb")
        fields = {name: checked("dpkg-deb", "-f", deb, name).strip()
                  for name in ("Package", "Version", "Architecture", "Depends", "Section",
                               "Homepage", "Maintainer", "Description")}
        self.assertEqual((fields["Package"], fields["Version"], fields["Architecture"]),
                         ("tolva-ostrelia", "0.2.1", "amd64"))
        self.assertEqual((fields["Section"], fields["Homepage"], fields["Maintainer"]),
                         ("games", HOMEPAGE, CONTACT))
        self.assertEqual(fields["Description"].splitlines()[0], SUMMARY)
        # No maintainer scripts or triggers: nothing to run at install (no ldconfig).
        members = subprocess.run(f"dpkg-deb --ctrl-tarfile '{deb}' | tar -t", shell=True,
                                 capture_output=True, text=True, check=True).stdout.split()
        self.assertEqual(sorted(m.lstrip("./") for m in members if m.strip("./")),
                         ["control", "md5sums"])
        depends = [d.split()[0] for d in fields["Depends"].split(", ")]
        for library in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libc6", "libidn2-0", "libre2-9"):
            self.assertIn(library, depends)

        lint = run("lintian", "--display-info", "--fail-on", "error,warning", deb)
        said = [line for line in lint.stdout.splitlines() if line[:2] in ("E:", "W:", "I:")]
        left = [line for line in said
                if not (line.startswith("I:") and line.split()[2] in LINTIAN_INFO_LEFT)]
        self.assertEqual((lint.returncode, left), (0, []), lint.stdout + lint.stderr)

        root = fresh("deb-root")
        checked("dpkg-deb", "-x", deb, root)
        self.assertEqual(files_under(os.path.join(root, "usr")), expected_files())
        self.assertEqual(files_under(root), {"usr/" + f for f in expected_files()})
        self.assertEqual(kind_of(os.path.join(root, "usr/games/tolva-ostrelia")), "deb")

    def test_rpm(self):
        rpm = package(r"tolva-ostrelia-0\.2\.1-1\.x86_64\.rpm")
        self.assertEqual(checked("rpm", "-qp", "--qf", "%{NAME} %{VERSION} %{ARCH}", rpm),
                         "tolva-ostrelia 0.2.1 x86_64")
        header = checked("rpm", "-qp", "--qf",
                         "%{SUMMARY}\n%{URL}\n%{PACKAGER}\n%{VENDOR}\n%{DESCRIPTION}\n", rpm)
        self.assertEqual(header.splitlines()[:4], [SUMMARY, HOMEPAGE, CONTACT, "tolva"])
        self.assertIn("Le client de bureau de Tolva Marvolen : Ostrelia", header)
        changelog = checked("rpm", "-qp", "--changelog", rpm)
        self.assertTrue(changelog.startswith(f"* Fri Dec 18 2026 {CONTACT} - 0.2.1-1"), changelog)
        everything = checked("rpm", "-qpi", rpm) + header + changelog
        for stock in ("CPack", "CMake", "cmake.org", "Eric Noulard"):
            self.assertNotIn(stock, everything)
        # rpmlint: no error but the missing signature (the packages are not signed).
        lint = run("rpmlint", rpm)
        errors = [line for line in lint.stdout.splitlines()
                  if ": E: " in line and not line.endswith("E: no-signature")]
        self.assertEqual(errors, [], lint.stdout + lint.stderr)
        requires = checked("rpm", "-qp", "--requires", rpm).split()
        self.assertIn("libwebkit2gtk-4.1.so.0()(64bit)", requires)
        listed = {f for f in checked("rpm", "-qlp", rpm).split()
                  if not f.startswith("/usr/lib/.build-id")}
        # The package owns its files and its own folders, not the system's shared ones.
        self.assertTrue({"/usr/" + f for f in expected_files()} <= listed)
        self.assertEqual({f for f in listed if "/icons/" in f and not f.endswith((".png", ".svg"))},
                         set())

        root = fresh("rpm-root")
        cpio = subprocess.run(f"rpm2cpio '{rpm}' | cpio -idm --quiet", shell=True, cwd=root,
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(cpio.returncode, 0, cpio.stderr)
        self.assertEqual(kind_of(os.path.join(root, "usr/games/tolva-ostrelia")), "rpm")

    def test_cmake_install(self):
        prefix = fresh("prefix")
        checked("cmake", "--install", args.build, "--prefix", prefix)
        self.assertEqual(files_under(prefix), expected_files())
        self.assertEqual(kind_of(os.path.join(prefix, "games/tolva-ostrelia")), UNSTAMPED)

        metainfo = os.path.join(prefix, f"share/metainfo/{APP_ID}.metainfo.xml")
        validated = run("appstreamcli", "validate", "--no-net", metainfo)
        self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)

        desktop = os.path.join(prefix, f"share/applications/{APP_ID}.desktop")
        validated = run("desktop-file-validate", desktop)
        self.assertEqual((validated.returncode, validated.stdout), (0, ""), validated.stderr)
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(desktop, encoding="utf-8")
        section = entry["Desktop Entry"]
        self.assertEqual((section["Name"], section["Exec"], section["Icon"]),
                         ("Tolva Marvolen \u2014 Ostrelia", "tolva-ostrelia", APP_ID))
        self.assertIn("Game", section["Categories"].split(";"))
        # Docks tie the window to its launcher: the window's class is the identifier.
        self.assertEqual((section["Comment"], section["StartupWMClass"]), (SUMMARY, APP_ID))
        self.assertIn("jeu", section["Keywords"].split(";"))

        component = ElementTree.parse(metainfo).getroot()
        self.assertEqual(component.findtext("summary"), SUMMARY)
        self.assertEqual(component.findtext("url[@type='homepage']"), HOMEPAGE)
        self.assertEqual(component.findtext("developer_name"), "Tolva Marvolen")
        self.assertEqual([r.get("version") for r in component.iter("release")], ["0.2.1"])

        manual = run("man", "-l", "-P", "cat",
                     os.path.join(prefix, "share/man/man6/tolva-ostrelia.6.gz"),
                     env={**os.environ, "MANWIDTH": "100", "LC_ALL": "C.UTF-8"})
        self.assertEqual(manual.returncode, 0, manual.stderr)
        self.assertIn("tolva-ostrelia - client natif de Tolva Marvolen : Ostrelia", manual.stdout)
        for heading in ("CODE DE RETOUR", "FICHIERS"):
            self.assertIn(heading, manual.stdout)

        hicolor = os.path.join(prefix, "share/icons/hicolor")
        for size, image in ICONS.items():
            with self.subTest(size):
                installed = os.path.join(hicolor, size, "apps", APP_ID + ".png")
                committed = os.path.join(args.source, "app/icons", image)
                self.assertEqual(open(installed, "rb").read(), open(committed, "rb").read())
                edge = int(size.split("x")[0]) * (2 if size.endswith("@2") else 1)
                self.assertEqual(png_size(installed), (edge, edge))
        self.assertEqual(open(os.path.join(hicolor, "scalable/apps", APP_ID + ".svg"), "rb").read(),
                         open(os.path.join(args.source, "dist/icon.svg"), "rb").read())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--packages", "--build", "--source", "--tool", "--work"):
        parser.add_argument(option, required=True)
    args, rest = parser.parse_known_args()
    os.makedirs(args.work, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
