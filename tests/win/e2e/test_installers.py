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

import pefile  # noqa: E402
import winharness  # noqa: E402
from winharness import case  # noqa: E402

PRODUCT = "Tolva Marvolen \u2014 Ostrelia"
TITLE = "Tolva Marvolen : Ostrelia"
GAME_URL = winharness.harness.GAME_URL
BOOTSTRAPPER = ("go.microsoft.com", "/fwlink/p/?LinkId=2124703")
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..", "..")
PACKAGE_KIND = os.path.join(SOURCE, "packaging", "package-kind")
# The signers' revocation lists, served over plain HTTP as certificate authorities serve them.
REVOCATION = ("go.microsoft.com", "/ostrelia-tests/")


def read(path):
    with open(path, "rb") as file:
        return file.read()


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


CA_CONFIG = """[authority]
database = {name}.index
crlnumber = {name}.crlnumber
certificate = {name}.pem
private_key = {name}.key
default_md = sha256
default_crl_days = 2
"""


class Signing:
    """Test authorities and signers. `pinned` stands in for Microsoft's root in the tests' own
    installers; it and `system` are trusted by the system (added to the bundle wine reads), so
    WinVerifyTrust accepts both; `stranger` is trusted by nobody. Each signer's certificate names
    its authority's revocation list, which `revocation_lists` gives for the sandbox's server."""

    AUTHORITIES = ("pinned", "system", "stranger")

    def __init__(self, folder, bundle):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        for name in self.AUTHORITIES:
            openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key",
                    "-out", f"{name}.pem", "-days", "3", "-subj", f"/CN=Tolva {name} code CA",
                    "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
            with open(os.path.join(folder, f"{name}.cnf"), "w") as config:
                config.write(CA_CONFIG.format(name=name))
            open(os.path.join(folder, f"{name}.index"), "w").close()
            with open(os.path.join(folder, f"{name}.crlnumber"), "w") as number:
                number.write("01\n")
        with open(bundle, "ab") as out:
            for name in ("pinned", "system"):
                out.write(b"\n" + read(os.path.join(folder, name + ".pem")))

    def root(self, authority):
        return os.path.join(self.folder, authority + ".pem")

    def signed(self, program, out, authority, subject, revoked=False):
        name = os.path.basename(out)
        with open(os.path.join(self.folder, name + ".ext"), "w") as ext:
            ext.write("basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                      "extendedKeyUsage=codeSigning\n"
                      f"crlDistributionPoints=URI:http://{REVOCATION[0]}{REVOCATION[1]}{authority}.crl\n")
        openssl("req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key",
                "-out", name + ".csr", "-subj", subject, cwd=self.folder)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", authority + ".pem", "-CAkey",
                authority + ".key", "-CAcreateserial", "-days", "2", "-extfile", name + ".ext",
                "-out", name + ".pem", cwd=self.folder)
        if revoked:
            openssl("ca", "-config", authority + ".cnf", "-name", "authority", "-revoke",
                    name + ".pem", cwd=self.folder)
        # The signature carries the signer's chain up to its authority.
        chain = os.path.join(self.folder, name + "-chain.pem")
        with open(chain, "wb") as bundle:
            for part in (name + ".pem", authority + ".pem"):
                bundle.write(read(os.path.join(self.folder, part)))
        subprocess.run(["osslsigncode", "sign", "-certs", chain,
                        "-key", os.path.join(self.folder, name + ".key"), "-h", "sha256",
                        "-in", program, "-out", out], check=True, capture_output=True)
        return out

    def revocation_lists(self):
        """{authority: its current revocation list, DER}."""
        lists = {}
        for name in self.AUTHORITIES:
            openssl("ca", "-config", name + ".cnf", "-name", "authority", "-gencrl",
                    "-out", name + ".crl.pem", cwd=self.folder)
            openssl("crl", "-in", name + ".crl.pem", "-outform", "DER", "-out", name + ".crl",
                    cwd=self.folder)
            lists[name] = read(os.path.join(self.folder, name + ".crl"))
        return lists


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    raise AssertionError(f"{name} is not in {build}'s cache")


def build_own_installers(folder, client, signing_root):
    """The installers around the built client with `signing_root` in place of Microsoft's: the
    installers' own project, configured as the main build was."""
    build = os.path.dirname(os.environ["TOLVA_WIN_INSTALLERS"])
    configure = ["cmake", "-S", os.path.join(SOURCE, "packaging", "windows"), "-B", folder,
                 "-G", "Ninja", "-DCMAKE_BUILD_TYPE=MinSizeRel",
                 "-DCMAKE_TOOLCHAIN_FILE=" + cache_value(build, "CMAKE_TOOLCHAIN_FILE"),
                 "-DOSTRELIA_VERSION=" + cache_value(build, "CMAKE_PROJECT_VERSION"),
                 "-DOSTRELIA_INSTALLER_CLIENT=" + os.path.abspath(client),
                 "-DWEBVIEW2_LOADER_DLL=" + cache_value(build, "WEBVIEW2_LOADER_DLL"),
                 "-DOSTRELIA_TEST_SIGNING_ROOT=" + signing_root]
    for command in (configure, ["cmake", "--build", folder]):
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError(f"{' '.join(command)}:\n{done.stdout}{done.stderr}")
    return (os.path.join(folder, "tolva-ostrelia_0.2.1_x64-setup.exe"),
            os.path.join(folder, "tolva-ostrelia_0.2.1_x64.msi"))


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
        compile_c = lambda out, source, *flags: subprocess.run(  # noqa: E731
            ["x86_64-w64-mingw32-gcc-posix", "-O2", *flags, "-o", out,
             os.path.join(HERE, source)], check=True)
        cls.program = os.path.join(work, "fake-bootstrapper.exe")
        compile_c(cls.program, "fake_bootstrapper.c")
        cls.replacement = os.path.join(work, "replacement.exe")
        compile_c(cls.replacement, "fake_bootstrapper.c", '-DBOOTSTRAPPER_MARK=L"replacement "')
        cls.swapper = os.path.join(work, "swapper.exe")
        compile_c(cls.swapper, "swapper.c", "-municode")
        cls.signing = Signing(os.path.join(work, "signing"),
                              os.path.join(case.options.sandbox.work, "ca", "bundle.crt"))
        cls.own_nsis, cls.own_msi = build_own_installers(
            os.path.join(work, "installers"), case.options.client, cls.signing.root("pinned"))
        signed = lambda name, authority, subject, **more: cls.signing.signed(  # noqa: E731
            cls.program, os.path.join(work, name + ".exe"), authority, subject, **more)
        microsoft = "/O=Microsoft Corporation/CN=Microsoft Corporation"
        cls.bootstrappers = {
            "microsoft": signed("microsoft", "pinned", microsoft),
            "forged organisation": signed("evil", "pinned", "/O=Evil Ltd/CN=Microsoft Corporation"),
            "unit only": signed("unit", "pinned", "/OU=Microsoft Corporation"),
            "organisation only": signed("organisation", "pinned", "/O=Microsoft Corporation"),
            "revoked": signed("revoked", "pinned", microsoft, revoked=True),
            "root trusted but not Microsoft's": signed("system", "system", microsoft),
            "untrusted": signed("stranger", "stranger", microsoft),
            "unsigned": cls.program,
        }
        cls.revocation_lists = cls.signing.revocation_lists()

    def setUp(self):
        super().setUp()
        self.log = os.path.join(self.folder, "bootstrapper-ran.txt")
        self.env_vars = {"OSTRELIA_BOOTSTRAPPER_LOG": winharness.windows_path(self.log)}
        log = os.path.join(self.temp_folder(), "tolva-ostrelia-installation.log")
        if os.path.exists(log):
            os.remove(log)
        for authority, crl in self.revocation_lists.items():
            self.server.route((REVOCATION[0], f"{REVOCATION[1]}{authority}.crl"),
                              winharness.harness.Response(body=crl,
                                                          content_type="application/pkix-crl"))

    def run_wine(self, *args, timeout=120):
        env = self.wine_env(**self.env_vars)
        done = subprocess.run([self.wine.wine, *args], env=env, capture_output=True,
                              timeout=timeout)
        self.wine.wineserver_wait(env)  # an NSIS uninstaller goes on in a copy of itself
        return done.returncode

    def drive_c(self, *parts):
        return os.path.join(self.wine.folder, "drive_c", *parts)

    def user_folder(self, *parts):
        return self.drive_c("users", os.environ.get("USER", "root"), *parts)

    def installed(self):
        """What an installer left: program files, shortcuts, uninstall entries naming the client."""
        program = self.drive_c("Program Files", PRODUCT)
        files = sorted(os.listdir(program)) if os.path.isdir(program) else []
        shortcuts = []
        for menu in (self.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs"),
                     self.user_folder("AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                                      "Programs")):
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

    def temp_folder(self):
        """The user's %TEMP% in the prefix."""
        return self.user_folder("Temp")

    def failure_log(self):
        """The French messages the NSIS installer appended to its log in %TEMP%."""
        path = os.path.join(self.temp_folder(), "tolva-ostrelia-installation.log")
        return read(path).decode("utf-16") if os.path.exists(path) else ""

    def serve_bootstrapper(self, program):
        self.server.route(BOOTSTRAPPER, winharness.harness.Response(
            body=read(program), content_type="application/octet-stream"))

    def bootstrapper_ran(self):
        if not os.path.exists(self.log):
            return None
        return read(self.log).decode("utf-16-le")

    def log_bootstrapper_to(self, name):
        self.log = os.path.join(self.folder, f"ran-{name.replace(' ', '-')}.txt")
        self.env_vars = {"OSTRELIA_BOOTSTRAPPER_LOG": winharness.windows_path(self.log)}

    def uninstall_nsis(self):
        uninstaller = os.path.join(self.drive_c("Program Files", PRODUCT), "uninstall.exe")
        if os.path.exists(uninstaller):
            return self.run_wine(uninstaller, "/S")
        return None

    def install_msi(self, msi):
        msi = winharness.windows_path(msi)
        self.addCleanup(self.run_wine, "msiexec", "/x", msi, "/qn")
        return self.run_wine("msiexec", "/i", msi, "/qn")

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
        sections = [s.Name.rstrip(b"\0").decode() for s in pefile.PE(exe, fast_load=True).sections]
        self.assertEqual([s for s in sections if s.startswith((".debug", "/"))], [], "stripped")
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

    def assert_ran(self, program="microsoft"):
        ran = self.bootstrapper_ran()
        self.assertIsNotNone(ran, "the bootstrapper was not run")
        self.assertFalse(ran.startswith("replacement"), ran)
        self.assertTrue(ran.endswith("/silent /install"), ran)
        self.assertEqual([r["scheme"] for r in self.server.requests(host=BOOTSTRAPPER[0])
                          if r["path"] == BOOTSTRAPPER[1]], ["https"])

    def test_the_installers_are_small(self):
        for path in (self.nsis, self.msi):
            with self.subTest(os.path.basename(path)):
                self.assertLessEqual(os.path.getsize(path), 1536 * 1024)

    def test_nsis_installs_and_uninstalls_silently(self):
        standin = self.install_standin("HKLM")
        self.addCleanup(self.uninstall_nsis)
        self.assertEqual(self.run_wine(self.nsis, "/S"), 0)
        entry = self.assert_installed("nsis")
        self.assertNotIn("Publisher", entry)
        self.assertIn("tolva-ostrelia.exe", entry["DisplayIcon"])
        self.assertEqual([r for r in self.server.requests(host=BOOTSTRAPPER[0])
                          if r["path"] == BOOTSTRAPPER[1]], [], "no runtime download")
        self.assert_installed_client_runs(standin)
        self.assertEqual(self.uninstall_nsis(), 0)
        self.assert_nothing_installed()

    def test_msi_installs_and_uninstalls_silently(self):
        standin = self.install_standin("HKLM")
        msi = winharness.windows_path(self.msi)
        self.assertEqual(self.install_msi(self.msi), 0)
        entry = self.assert_installed("msi")
        self.assertEqual(entry.get("Publisher"), "tolva", "MSI's required Manufacturer")
        # The entry's icon comes from ARPPRODUCTICON, which wine's msi does not turn into a
        # DisplayIcon value: check the package's own tables.
        properties = subprocess.run(["msiinfo", "export", self.msi, "Property"],
                                    capture_output=True, text=True, check=True).stdout
        self.assertIn("ARPPRODUCTICON\temblem.ico", properties)
        self.assertIn("ProductLanguage\t1036", properties)
        self.assertEqual([r for r in self.server.requests(host=BOOTSTRAPPER[0])
                          if r["path"] == BOOTSTRAPPER[1]], [], "no runtime download")
        self.assert_installed_client_runs(standin)
        self.assertEqual(self.run_wine("msiexec", "/x", msi, "/qn"), 0)
        self.assert_nothing_installed()

    def test_each_installer_stops_at_the_others_installation(self):
        self.install_standin("HKLM")
        self.assertEqual(self.install_msi(self.msi), 0)
        self.assertEqual(self.run_wine(self.nsis, "/S"), 4)
        self.assertIn("déjà installé sur cet ordinateur par son paquet MSI", self.failure_log())
        self.assertEqual(self.installed()[0][:2], ["WebView2Loader.dll", "tolva-ostrelia.exe"])
        self.assertEqual(self.run_wine("msiexec", "/x", winharness.windows_path(self.msi), "/qn"),
                         0)
        self.addCleanup(self.uninstall_nsis)
        self.assertEqual(self.run_wine(self.nsis, "/S"), 0)
        self.assertNotEqual(self.run_wine("msiexec", "/i", winharness.windows_path(self.msi),
                                          "/qn"), 0)
        self.assertEqual(self.assert_installed("nsis").get("Publisher"), None)

    def test_nsis_runs_a_bootstrapper_signed_under_the_pinned_root(self):
        self.serve_bootstrapper(self.bootstrappers["microsoft"])
        self.addCleanup(self.uninstall_nsis)
        self.assertEqual(self.run_wine(self.own_nsis, "/S"), 0)
        self.assert_ran()
        self.assert_installed("nsis")

    def test_a_per_user_runtime_does_not_satisfy_a_per_machine_install(self):
        self.install_standin("HKCU")
        self.serve_bootstrapper(self.bootstrappers["microsoft"])
        self.addCleanup(self.uninstall_nsis)
        self.assertEqual(self.run_wine(self.own_nsis, "/S"), 0)
        self.assert_ran()

    def test_nsis_refuses_what_fails_the_check_and_never_runs_it(self):
        for name in self.bootstrappers:
            if name == "microsoft":
                continue
            with self.subTest(name):
                self.log_bootstrapper_to(name)
                self.addCleanup(self.uninstall_nsis)
                self.serve_bootstrapper(self.bootstrappers[name])
                self.assertEqual(self.run_wine(self.own_nsis, "/S"), 3)
                self.assertIsNone(self.bootstrapper_ran(), "a refused file was run")
                self.assert_nothing_installed()
        self.assertIn("n'est pas l'installateur signé de Microsoft", self.failure_log())

    def test_the_delivered_installer_knows_no_root_but_microsofts(self):
        self.serve_bootstrapper(self.bootstrappers["microsoft"])
        self.addCleanup(self.uninstall_nsis)
        self.assertEqual(self.run_wine(self.nsis, "/S"), 3)
        self.assertIsNone(self.bootstrapper_ran(), "a file of the test root was run")
        self.assertIn("ne remonte pas à une racine de Microsoft", self.failure_log())

    def test_a_file_swapped_after_the_download_never_runs(self):
        self.serve_bootstrapper(self.bootstrappers["microsoft"])
        self.addCleanup(self.uninstall_nsis)
        tally, stop = os.path.join(self.folder, "swaps.txt"), os.path.join(self.folder, "stop")
        swapper = self.start([self.wine.wine, self.swapper,
                              winharness.windows_path(self.replacement),
                              winharness.windows_path(self.bootstrappers["microsoft"]),
                              winharness.windows_path(tally), winharness.windows_path(stop),
                              winharness.windows_path(self.log),
                              winharness.windows_path(self.temp_folder())],
                             self.wine_env(), "swapper")
        # Not through pipes: the prefix's helper processes, kept alive by the swapper, hold them.
        status = subprocess.run([self.wine.wine, self.own_nsis, "/S"],
                                env=self.wine_env(**self.env_vars), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=120).returncode
        open(stop, "w").close()
        self.assertEqual(self.wait_exit(swapper, 30), 0, self.output_of(swapper))
        seen, refused, swapped = (int(n) for n in read(tally).decode().split()[1::2])
        ran = self.bootstrapper_ran() or ""
        self.assertNotIn("replacement", ran, "the replacement ran")
        self.assertGreater(seen, 0, "the swapper never saw the downloaded file whole")
        # Held from the check to its end, the file cannot be replaced; a swap in the instant
        # between the download's end and the step's hold leaves a file that fails the check.
        if status == 0:
            self.assertEqual(swapped, 0)
            self.assertGreater(refused, 0)
            self.assert_ran()
        else:
            self.assertEqual((status, ran), (3, ""))

    def test_nsis_stops_when_the_download_fails(self):
        # The server closes the connection unanswered (wine's downloader then keeps an empty file).
        self.addCleanup(self.uninstall_nsis)
        self.server.route(BOOTSTRAPPER, winharness.harness.Response(drop=True))
        self.assertEqual(self.run_wine(self.own_nsis, "/S"), 3)
        self.assertGreaterEqual(len([r for r in self.server.requests(host=BOOTSTRAPPER[0])
                                     if r["path"] == BOOTSTRAPPER[1]]), 1)
        self.assertIsNone(self.bootstrapper_ran())
        self.assert_nothing_installed()
        self.assertIn("vérifiez votre connexion à Internet, puis relancez l'installation",
                      self.failure_log())

    def test_msi_runs_a_bootstrapper_signed_under_the_pinned_root(self):
        self.serve_bootstrapper(self.bootstrappers["microsoft"])
        self.assertEqual(self.install_msi(self.own_msi), 0)
        self.assert_ran()
        self.assert_installed("msi")

    def test_msi_refuses_what_fails_the_check_and_rolls_back(self):
        # The check is runtime-setup.dll's, the NSIS installer's too: a few cases suffice here.
        for name in ("unsigned", "forged organisation", "untrusted"):
            with self.subTest(name):
                self.log_bootstrapper_to("msi " + name)
                self.serve_bootstrapper(self.bootstrappers[name])
                # Windows answers 1603 (ERROR_INSTALL_FAILURE); wine's msiexec another failure.
                self.assertNotEqual(self.install_msi(self.own_msi), 0)
                self.assertIsNone(self.bootstrapper_ran(), "a refused file was run")
                self.assert_nothing_installed()


if __name__ == "__main__":
    winharness.main()
