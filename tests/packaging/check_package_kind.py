"""The packaging-kind marker end to end: package-kind writes a kind into a copy of a real executable,
and that executable's installer-kind query answers it; garbage in the slot answers no kind; the tool
refuses files it cannot stamp safely and leaves them as they were."""

import argparse
import os
import shutil
import subprocess
import sys
import unittest

PREFIX = b"tolva-ostrelia/package-kind:"
SLOT = 16
KINDS = ("deb", "rpm", "appimage", "msi", "nsis")
args = None


def run(*cmd):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=30)


class PackageKind(unittest.TestCase):
    def copy(self, name):
        path = os.path.join(args.work, name)
        shutil.copy2(args.program, path)
        return path

    def answer(self, program):
        result = run(program)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def test_each_kind_written_is_the_kind_read(self):
        self.assertEqual(self.answer(args.program), "none")
        for kind in KINDS:
            with self.subTest(kind):
                program = self.copy(kind)
                size = os.path.getsize(program)
                stamp = run(args.tool, program, kind)
                self.assertEqual(stamp.returncode, 0, stamp.stderr)
                self.assertEqual(os.path.getsize(program), size)
                self.assertEqual(self.answer(program), kind)
                self.assertEqual(run(args.tool, "--read", program).stdout.strip(), kind)

    def test_garbage_in_the_slot_is_no_kind(self):
        for name, text in {"upper case": b"NSIS", "longer name": b"debian",
                           "after the padding": b"deb\0\0\0x", "binary": b"\xff\xfe\x01rpm",
                           "spaces": b"rpm" + b" " * 13}.items():
            with self.subTest(name):
                program = self.copy("garbage")
                data = open(program, "rb").read()
                offset = data.index(PREFIX) + len(PREFIX)
                with open(program, "r+b") as file:
                    file.seek(offset)
                    file.write(text.ljust(SLOT, b"\0"))
                self.assertEqual(self.answer(program), "none")

    def test_files_it_cannot_stamp_are_refused_and_left_alone(self):
        twice = os.path.join(args.work, "twice")
        with open(twice, "wb") as file:
            file.write(PREFIX + b"_" * SLOT + b"\n" + PREFIX + b"_" * SLOT)
        cut = os.path.join(args.work, "cut")
        with open(cut, "wb") as file:
            file.write(b"ELF" + PREFIX + b"___")
        none = os.path.join(args.work, "none")
        with open(none, "wb") as file:
            file.write(b"no marker here")
        cases = {"no marker": (none, "deb", "no packaging-kind marker"),
                 "marker twice": (twice, "deb", "more than once"),
                 "marker cut short": (cut, "deb", "cut short"),
                 "unknown kind": (self.copy("unknown"), "exe", "unknown kind")}
        for name, (path, kind, why) in cases.items():
            with self.subTest(name):
                before = open(path, "rb").read()
                result = run(args.tool, path, kind)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(why, result.stderr)
                self.assertEqual(open(path, "rb").read(), before)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    args, rest = parser.parse_known_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
