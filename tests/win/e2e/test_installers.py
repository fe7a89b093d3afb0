"""The Windows installers under wine, in a private prefix: each installs silently the client (its
marker naming the installer's kind), Microsoft's loader, a Start-menu shortcut and an uninstall
entry, the installed client opens the game (in the stand-in runtime), and the silent uninstall
leaves none of them. The runtime step of each installer: with a runtime registered it downloads
nothing; without one it fetches the bootstrapper over HTTPS (the
download host mapped to the sandbox's server, whose test CA wine trusts through the system bundle)
and runs it silently only when its Authenticode signature holds and names Microsoft Corporation;
an unsigned file, a file signed by an untrusted authority or by another signer (and, for NSIS, a
failed download) stop the installation, which leaves nothing installed, and the file never runs.

Only real Windows proves: WinVerifyTrust's own verdict (wine's accepts a chain that ends in an
untrusted root, which the installers' chain check refuses here), Microsoft's real bootstrapper and
certificate chain, the MSI's failure status 1603, the DisplayIcon that Windows Installer makes from
ARPPRODUCTICON, and the shell showing the shortcut and the uninstall entry.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import winharness  # noqa: E402
from winharness import case  # noqa: E402

PRODUCT = "Tolva Marvolen \u2014 Ostrelia"
TITLE = "Tolva Marvolen : Ostrelia"
GAME_URL = winharness.harness.GAME_URL
BOOTSTRAPPER = ("go.microsoft.com", "/fwlink/p/?LinkId=2124703")
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE_KIND = os.path.join(HERE, "..", "..", "..", "packaging", "package-kind")


def read(path):
    with open(path, "rb") as file:
        return file.read()


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


class Signing:
    """Test authorities and signers: `trusted` is added to the system bundle (so wine trusts it),
    `stranger` is not."""

    def __init__(self, folder, bundle):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        for name in ("trusted", "stranger"):
            openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key",
                    "-out", f"{name}.pem", "-days", "3", "-subj", f"/CN=Tolva {name} code CA",
                    "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
        with open(bundle, "ab") as out, open(os.path.join(folder, "trusted.pem"), "rb") as ca:
            out.write(b"\n" + ca.read())

    def signed(self, program, out, authority, subject):
        name = os.path.basename(out)
        with open(os.path.join(self.folder, name + ".ext"), "w") as ext:
            ext.write("basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                      "extendedKeyUsage=codeSigning\n")
        openssl("req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key",
                "-out", name + ".csr", "-subj", subject, cwd=self.folder)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", authority + ".pem", "-CAkey",
                authority + ".key", "-CAcreateserial", "-days", "2", "-extfile", name + ".ext",
                "-out", name + ".pem", cwd=self.folder)
        # The signature carries the signer's chain up to its authority.
        chain = os.path.join(self.folder, name + "-chain.pem")
        with open(chain, "wb") as bundle:
            for part in (name + ".pem", authority + ".pem"):
                bundle.write(read(os.path.join(self.folder, part)))
        subprocess.run(["osslsigncode", "sign", "-certs", chain,
                        "-key", os.path.join(self.folder, name + ".key"), "-h", "sha256",
                        "-in", program, "-out", out], check=True, capture_output=True)
        return out


class Installers(winharness.WineCase):
    @classmethod
    def setUpClass(cls):
        folder = os.environ.get("TOLVA_WIN_INSTALLERS", "")
        cls.nsis = os.path.join(folder, "tolva-ostrelia_0.2.1_x64-setup.exe")
        cls.msi = os.path.join(folder, "tolva-ostrelia_0.2.1_x64.msi")
        for path in (cls.nsis, cls.msi):
            if not os.path.isfile(path):
                raise AssertionError(f"installer missing: {path} (TOLVA_WIN_INSTALLERS)")
        work = os.path.join(case.options.work, "bootstrapper")
        os.makedirs(work, exist_ok=True)
        cls.program = os.path.join(work, "fake-bootstrapper.exe")
        subprocess.run(["x86_64-w64-mingw32-gcc-posix", "-O2", "-o", cls.program,
                        os.path.join(HERE, "fake_bootstrapper.c")], check=True)
        cls.signing = Signing(os.path.join(work, "signing"),
                              os.path.join(case.options.sandbox.work, "ca", "bundle.crt"))
        signed = lambda name, authority, subject: cls.signing.signed(  # noqa: E731
            cls.program, os.path.join(work, name + ".exe"), authority, subject)
        cls.bootstrappers = {
            "microsoft": signed("microsoft", "trusted", "/O=Microsoft Corporation/CN=Microsoft Corporation"),
            "stranger": signed("stranger", "stranger", "/O=Microsoft Corporation/CN=Microsoft Corporation"),
            "other signer": signed("other", "trusted", "/O=Autre editeur/CN=Autre editeur"),
            "unsigned": cls.program,
        }

    def setUp(self):
        super().setUp()
        self.log = os.path.join(self.folder, "bootstrapper-ran.txt")
        self.env_vars = {"OSTRELIA_BOOTSTRAPPER_LOG": winharness.windows_path(self.log)}

    def run_wine(self, *args, timeout=120):
        env = self.wine_env(**self.env_vars)
        done = subprocess.run([self.wine.wine, *args], env=env, capture_output=True,
                              timeout=timeout)
        self.wine.wineserver_wait(env)  # an NSIS uninstaller goes on in a copy of itself
        return done.returncode

    def drive_c(self, *parts):
        return os.path.join(self.wine.folder, "drive_c", *parts)

    def installed(self):
        """What an installer left: program files, shortcuts, uninstall entries naming the client."""
        program = self.drive_c("Program Files", PRODUCT)
        files = sorted(os.listdir(program)) if os.path.isdir(program) else []
        shortcuts = []
        for menu in (self.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs"),
                     self.drive_c("users", os.environ.get("USER", "root"), "AppData", "Roaming",
                                  "Microsoft", "Windows", "Start Menu", "Programs")):
            if os.path.isdir(menu):
                shortcuts += sorted(n for n in os.listdir(menu) if "Ostrelia" in n)
        return files, shortcuts, self.uninstall_entries()

    def uninstall_entries(self):
        export = os.path.join(self.folder, "uninstall.reg")
        if os.path.exists(export):
            os.remove(export)
        self.run_wine("reg", "export", UNINSTALL_KEY, winharness.windows_path(export))
        text = read(export).decode("utf-16") if os.path.exists(export) else ""
        keys, current = [], None
        for line in text.splitlines():
            if line.startswith("["):
                current = {}
                keys.append(current)
            elif current is not None and line.startswith('"') and "=" in line:
                name, value = line.split("=", 1)
                current[name.strip('"')] = value.strip('"').replace("\\\\", "\\")
        return [k for k in keys if k.get("DisplayName") == PRODUCT]

    def serve_bootstrapper(self, program):
        self.server.route(BOOTSTRAPPER, winharness.harness.Response(
            body=read(program), content_type="application/octet-stream"))

    def bootstrapper_ran(self):
        if not os.path.exists(self.log):
            return None
        return read(self.log).decode("utf-16-le")

    def uninstall_nsis(self):
        uninstaller = os.path.join(self.drive_c("Program Files", PRODUCT), "uninstall.exe")
        if os.path.exists(uninstaller):
            return self.run_wine(uninstaller, "/S")
        return None

    def assert_nothing_installed(self):
        self.assertEqual(self.installed(), ([], [], []))

    def assert_installed(self, kind):
        files, shortcuts, entries = self.installed()
        self.assertEqual(files[:2], ["WebView2Loader.dll", "tolva-ostrelia.exe"])
        self.assertEqual(shortcuts, [PRODUCT + ".lnk"])
        self.assertEqual(len(entries), 1, entries)
        entry = entries[0]
        self.assertEqual(entry.get("DisplayVersion"), "0.2.1")
        for absent in ("URLInfoAbout", "HelpLink", "URLUpdateInfo"):
            self.assertFalse(entry.get(absent), absent)
        exe = os.path.join(self.drive_c("Program Files", PRODUCT), "tolva-ostrelia.exe")
        read = subprocess.run([PACKAGE_KIND, "--read", exe], capture_output=True, text=True)
        self.assertEqual(read.stdout.strip(), kind)
        return entry

    def assert_installed_client_runs(self, standin):
        """The installed client opens the game in the stand-in runtime and ends with its window."""
        exe = os.path.join(self.drive_c("Program Files", PRODUCT), "tolva-ostrelia.exe")
        shown = self.display((1280, 900), window_manager=True)
        client = self.start_exe(exe, shown, standin)
        self.assertIsNotNone(standin.wait_for("content-loading", timeout=60, uri=GAME_URL),
                             self.output_of(client))
        windows = shown.wait_window(name=TITLE, timeout=30)
        self.assertEqual(len(windows), 1, self.output_of(client))
        shown.close_window(windows[0])
        self.assertEqual(self.wait_exit(client, 30), 0, self.output_of(client))

    def test_nsis_installs_and_uninstalls_silently(self):
        standin = self.install_standin()
        self.addCleanup(self.uninstall_nsis)
        self.assertEqual(self.run_wine(self.nsis, "/S"), 0)
        entry = self.assert_installed("nsis")
        self.assertNotIn("Publisher", entry)
        self.assertIn("tolva-ostrelia.exe", entry["DisplayIcon"])
        self.assertEqual(self.server.requests(host=BOOTSTRAPPER[0]), [], "no runtime download")
        self.assert_installed_client_runs(standin)
        self.assertEqual(self.uninstall_nsis(), 0)
        self.assert_nothing_installed()

    def test_msi_installs_and_uninstalls_silently(self):
        standin = self.install_standin()
        msi = winharness.windows_path(self.msi)
        self.addCleanup(self.run_wine, "msiexec", "/x", msi, "/qn")
        self.assertEqual(self.run_wine("msiexec", "/i", msi, "/qn"), 0)
        entry = self.assert_installed("msi")
        self.assertEqual(entry.get("Publisher"), "tolva", "MSI's required Manufacturer")
        # The entry's icon comes from ARPPRODUCTICON, which wine's msi does not turn into a
        # DisplayIcon value: check the package's own tables.
        properties = subprocess.run(["msiinfo", "export", self.msi, "Property"],
                                    capture_output=True, text=True, check=True).stdout
        self.assertIn("ARPPRODUCTICON\temblem.exe", properties)
        self.assert_installed_client_runs(standin)
        self.assertEqual(self.run_wine("msiexec", "/x", msi, "/qn"), 0)
        self.assert_nothing_installed()

    def test_nsis_runs_a_bootstrapper_signed_by_microsoft(self):
        self.serve_bootstrapper(self.bootstrappers["microsoft"])
        self.addCleanup(self.uninstall_nsis)
        self.assertEqual(self.run_wine(self.nsis, "/S"), 0)
        self.assertEqual(len(self.server.requests(host=BOOTSTRAPPER[0])), 1)
        self.assertTrue(self.server.requests(host=BOOTSTRAPPER[0])[0]["scheme"] == "https")
        ran = self.bootstrapper_ran()
        self.assertIsNotNone(ran, "the bootstrapper was not run")
        self.assertTrue(ran.endswith("/silent /install"), ran)
        self.assert_installed("nsis")

    def test_nsis_refuses_what_fails_the_check_and_never_runs_it(self):
        for name in ("unsigned", "stranger", "other signer"):
            with self.subTest(name):
                self.log = os.path.join(self.folder, f"ran-{name.replace(' ', '-')}.txt")
                self.env_vars = {"OSTRELIA_BOOTSTRAPPER_LOG": winharness.windows_path(self.log)}
                self.addCleanup(self.uninstall_nsis)
                self.serve_bootstrapper(self.bootstrappers[name])
                self.assertEqual(self.run_wine(self.nsis, "/S"), 3)
                self.assertIsNone(self.bootstrapper_ran(), "a refused file was run")
                self.assert_nothing_installed()

    def install_msi(self):
        msi = winharness.windows_path(self.msi)
        self.addCleanup(self.run_wine, "msiexec", "/x", msi, "/qn")
        return self.run_wine("msiexec", "/i", msi, "/qn")

    def test_msi_runs_a_bootstrapper_signed_by_microsoft(self):
        self.serve_bootstrapper(self.bootstrappers["microsoft"])
        self.assertEqual(self.install_msi(), 0)
        self.assertEqual([r["scheme"] for r in self.server.requests(host=BOOTSTRAPPER[0])],
                         ["https"])
        ran = self.bootstrapper_ran()
        self.assertIsNotNone(ran, "the bootstrapper was not run")
        self.assertTrue(ran.endswith("/silent /install"), ran)
        self.assert_installed("msi")

    def test_msi_refuses_what_fails_the_check_and_rolls_back(self):
        for name in ("unsigned", "stranger", "other signer"):
            with self.subTest(name):
                self.log = os.path.join(self.folder, f"msi-ran-{name.replace(' ', '-')}.txt")
                self.env_vars = {"OSTRELIA_BOOTSTRAPPER_LOG": winharness.windows_path(self.log)}
                self.serve_bootstrapper(self.bootstrappers[name])
                # Windows answers 1603 (ERROR_INSTALL_FAILURE); wine's msiexec another failure.
                self.assertNotEqual(self.install_msi(), 0)
                self.assertIsNone(self.bootstrapper_ran(), "a refused file was run")
                self.assert_nothing_installed()

    def test_nsis_stops_when_the_download_fails(self):
        self.addCleanup(self.uninstall_nsis)
        self.server.route(BOOTSTRAPPER, winharness.harness.Response(status=404, body="absent"))
        self.assertEqual(self.run_wine(self.nsis, "/S"), 3)
        self.assertEqual(len(self.server.requests(host=BOOTSTRAPPER[0])), 1)
        self.assertIsNone(self.bootstrapper_ran())
        self.assert_nothing_installed()


if __name__ == "__main__":
    winharness.main()
