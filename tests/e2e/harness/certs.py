"""A test certificate authority, made with openssl, and one certificate for every test host."""

import os
import shutil
import subprocess

from . import hosts


def _openssl(*args, cwd):
    openssl = shutil.which("openssl")
    if openssl is None:
        raise RuntimeError("openssl is not installed")
    subprocess.run([openssl, *args], cwd=cwd, check=True, capture_output=True)


class TestCA:
    """Files in `folder`: ca.pem (the authority), server.pem and server.key (every test host)."""

    def __init__(self, folder, names=hosts.TEST_HOSTS):
        self.folder = os.path.abspath(folder)
        self.names = tuple(names)
        self.ca_cert = os.path.join(self.folder, "ca.pem")
        self.server_cert = os.path.join(self.folder, "server.pem")
        self.server_key = os.path.join(self.folder, "server.key")

    def create(self):
        os.makedirs(self.folder, exist_ok=True)
        ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        _openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "3",
                 "-subj", "/O=Tolva e2e/CN=Tolva e2e test CA",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=self.folder)
        _openssl("req", "-new", *ec, "-keyout", "server.key", "-out", "server.csr",
                 "-subj", f"/CN={self.names[0]}", cwd=self.folder)
        with open(os.path.join(self.folder, "server.ext"), "w") as ext:
            ext.write("basicConstraints=critical,CA:FALSE\n"
                      "keyUsage=critical,digitalSignature\n"
                      "extendedKeyUsage=serverAuth\n"
                      "subjectAltName=" + ",".join(f"DNS:{n}" for n in self.names) + "\n")
        _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.pem",
                 cwd=self.folder)
        return self

    def trust_in_nss(self, home):
        """Chromium trusts only the NSS database under $HOME/.pki/nssdb: add the CA there."""
        certutil = shutil.which("certutil")
        if certutil is None:
            raise RuntimeError("certutil (libnss3-tools) is not installed")
        db = os.path.join(home, ".pki", "nssdb")
        os.makedirs(db, exist_ok=True)
        subprocess.run([certutil, "-N", "-d", "sql:" + db, "--empty-password"],
                       check=True, capture_output=True)
        subprocess.run([certutil, "-A", "-d", "sql:" + db, "-n", "Tolva e2e test CA",
                        "-t", "C,,", "-i", self.ca_cert], check=True, capture_output=True)
