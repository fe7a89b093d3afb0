"""The resources and file properties of the built tolva-ostrelia.exe, read with pefile: a 64-bit
console program (subsystem 6.0) with high-entropy ASLR, NX and terminal-server awareness and a
1 MiB main-thread stack reserve; exactly four kinds of resources, all English (United States):
the version information with its one string table, the manifest naming only the common controls
6.0, and icon group 32512 made of the committed images of app/icons/group.

    /usr/bin/python3 tests/win/test_resources.py --exe build/windows/app/tolva-ostrelia.exe
"""

import argparse
import os
import struct
import sys
import unittest
import xml.etree.ElementTree as ElementTree

import pefile

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ENGLISH_US = 1033
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
GROUP = [(32, "32x32"), (16, "16x16"), (24, "24x24"), (48, "48x48"), (64, "64x64"),
         (256, "256x256")]
NAME = "Tolva Marvolen \u2014 Ostrelia"
STRINGS = [("CompanyName", "tolva"), ("FileDescription", NAME), ("FileVersion", "0.2.1"),
           ("ProductName", NAME), ("ProductVersion", "0.2.1")]
ASM = "{urn:schemas-microsoft-com:asm.v1}"
COMMON_CONTROLS = {"type": "win32", "name": "Microsoft.Windows.Common-Controls",
                   "version": "6.0.0.0", "processorArchitecture": "*",
                   "publicKeyToken": "6595b64144ccf1df", "language": "*"}
exe = None


def read(path):
    with open(path, "rb") as file:
        return file.read()


def resources(pe):
    """{(type, id): {language: bytes}} of every resource in the file."""
    found = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for entry in kind.directory.entries:
            for language in entry.directory.entries:
                data = pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                found.setdefault((kind.id, entry.id if entry.name is None else str(entry.name)),
                                 {})[language.id] = data
    return found


def blocks(data):
    """The children of a version-information block: (key, value bytes, children bytes) each.
    Layout: wLength, wValueLength, wType, key (UTF-16, NUL), padding to 32 bits, value, children."""
    offset = 0
    while offset + 6 <= len(data):
        length, value_length, text = struct.unpack_from("<HHH", data, offset)
        if length == 0:
            break
        block = data[offset:offset + length]
        end = 6
        while block[end:end + 2] != b"\0\0":
            end += 2
        key = block[6:end].decode("utf-16-le")
        start = (end + 2 + 3) & ~3
        size = value_length * 2 if text == 1 else value_length
        value = block[start:start + size]
        children = block[(start + size + 3) & ~3:]
        yield key, value, children
        offset += (length + 3) & ~3


class Resources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(exe)
        cls.resources = resources(cls.pe)

    def only(self, kind, ident):
        self.assertIn((kind, ident), self.resources)
        languages = self.resources[(kind, ident)]
        self.assertEqual(list(languages), [ENGLISH_US], (kind, ident))
        return languages[ENGLISH_US]

    def test_file_properties(self):
        header, optional = self.pe.FILE_HEADER, self.pe.OPTIONAL_HEADER
        self.assertEqual(header.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])
        self.assertEqual(optional.Magic, pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS)
        self.assertEqual(optional.Subsystem, pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"])
        self.assertEqual((optional.MajorSubsystemVersion, optional.MinorSubsystemVersion), (6, 0))
        for flag in ("HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT", "TERMINAL_SERVER_AWARE"):
            bit = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_" + flag]
            self.assertTrue(optional.DllCharacteristics & bit, flag)
        self.assertEqual(optional.SizeOfStackReserve, 1024 * 1024)

    def test_nothing_but_the_four_resources(self):
        self.assertEqual(set(self.resources),
                         {(RT_ICON, n) for n in range(1, 7)}
                         | {(RT_GROUP_ICON, 32512), (RT_VERSION, 1), (RT_MANIFEST, 1)})
        for key, languages in self.resources.items():
            self.assertEqual(list(languages), [ENGLISH_US], key)

    def test_version_information(self):
        data = self.only(RT_VERSION, 1)
        [(key, fixed, children)] = list(blocks(data))
        self.assertEqual(key, "VS_VERSION_INFO")
        fields = struct.unpack("<13I", fixed)
        self.assertEqual(fields[0], 0xFEEF04BD)
        version = ((0 << 16) | 2, (1 << 16) | 0)
        self.assertEqual(fields[2:4], version, "file version 0.2.1.0")
        self.assertEqual(fields[4:6], version, "product version 0.2.1.0")
        self.assertEqual(fields[6:], (0x3F, 0, 0x00040004, 1, 0, 0, 0),
                         "mask, flags, VOS_NT_WINDOWS32, VFT_APP, subtype, date")

        parts = {key: (value, inner) for key, value, inner in blocks(children)}
        self.assertEqual(sorted(parts), ["StringFileInfo", "VarFileInfo"])
        [(table, _, strings)] = list(blocks(parts["StringFileInfo"][1]))
        self.assertEqual(table, "000004b0")
        found = [(key, value) for key, value, _ in blocks(strings)]
        self.assertEqual(found, [(key, (text + "\0").encode("utf-16-le")) for key, text in STRINGS])
        self.assertIn(b"\x14\x20", found[1][1], "the em dash is U+2014")

        [(var, translation, _)] = list(blocks(parts["VarFileInfo"][1]))
        self.assertEqual((var, translation), ("Translation", struct.pack("<HH", 0x0000, 0x04B0)))

    def test_manifest(self):
        text = self.only(RT_MANIFEST, 1)
        self.assertEqual(text, read(os.path.join(SOURCE, "app/resources/tolva-ostrelia.manifest")))
        root = ElementTree.fromstring(text)
        self.assertEqual((root.tag, root.get("manifestVersion")), (ASM + "assembly", "1.0"))
        self.assertEqual([child.tag for child in root], [ASM + "dependency"])
        identities = list(root.iter(ASM + "assemblyIdentity"))
        self.assertEqual(len(identities), 1)
        self.assertEqual(identities[0].attrib, COMMON_CONTROLS)
        self.assertEqual([e.tag for e in root.iter()],
                         [ASM + t for t in ("assembly", "dependency", "dependentAssembly",
                                            "assemblyIdentity")])

    def test_icon_group_32512(self):
        data = self.only(RT_GROUP_ICON, 32512)
        self.assertEqual(struct.unpack_from("<HHH", data), (0, 1, len(GROUP)))
        self.assertEqual(len(data), 6 + 14 * len(GROUP))
        for index, (size, name) in enumerate(GROUP):
            with self.subTest(name):
                entry = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * index)
                committed = read(os.path.join(SOURCE, "app/icons/group", name + ".png"))
                edge = 0 if size == 256 else size
                self.assertEqual(entry, (edge, edge, 0, 0, 1, 32, len(committed), index + 1))
                image = self.only(RT_ICON, index + 1)
                self.assertEqual(image, committed)
                # 8-bit RGBA, not interlaced
                self.assertEqual(struct.unpack(">IIBBBBB", image[16:29]),
                                 (size, size, 8, 6, 0, 0, 0))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    options, rest = parser.parse_known_args()
    exe = options.exe
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
