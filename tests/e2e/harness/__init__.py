"""End-to-end test harness: real programs under Xvfb in a private network, mount and PID namespace.

See README.md beside this file. The pieces, each usable on its own:

- `sandbox`: enter the namespaces (`enter()` re-executes the calling script inside them) and set up
  loopback, /etc/hosts, the trusted CA bundle, a private /tmp and a session bus (`Sandbox`).
- `certs`: the test certificate authority and the one server certificate for every test host.
- `server`: the HTTPS/HTTP test server with its per-test route table, request log and page reports.
- `desktop`: private XDG folders with a recording default handler for https, mailto, tel, ...
- `display`: Xvfb, openbox and the X queries (windows, geometry, properties, clicks, screenshots).
- `proc`: a program started with captured output and a timeout; process trees and their PSS.
- `pages`: HTML/JS snippets for test pages (report what they saw).
- `case`: `E2ETestCase`, a unittest base class wiring all of the above, and `main()`.
"""

from .hosts import GAME_HOST, GAME_URL, TEST_HOSTS  # noqa: F401
from .server import Response  # noqa: F401
from .case import E2ETestCase, main, options  # noqa: F401
from . import pages  # noqa: F401
