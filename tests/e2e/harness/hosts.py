"""The host names that the sandbox maps to 127.0.0.1 and that the test certificate covers."""

GAME_HOST = "ostrelia.tolva.fr"
GAME_URL = "https://" + GAME_HOST + "/launcher.php?client=native"

# A subdomain and a look-alike of the game host, and unrelated hosts, all served by the test server.
TEST_HOSTS = (
    GAME_HOST,
    "sub." + GAME_HOST,
    GAME_HOST + ".evil.example",
    "autre.example",
    "cadre.example",
    # The host of the WebView2 bootstrapper's download link, for the Windows installers' tests.
    "go.microsoft.com",
)

LOOPBACK = "127.0.0.1"
# GLib resolves with AI_ADDRCONFIG, which finds no IPv4 address when loopback only has 127.0.0.1.
EXTRA_LOOPBACK = "127.0.0.2/8"

HTTPS_PORTS = (443, 8443)
HTTP_PORTS = (80,)
