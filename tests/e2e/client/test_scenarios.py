"""The scenario table (tests/scenarios/scenarios.py) in the real engine: each group of rows in one
client start. The game page is a driver: it asks the test for the next row (the answer waits
until the test has checked the row before), acts it out and reports what it saw; pages shown in
the window report their arrival and go back to the driver."""

import json
import os
import signal
import sys
import threading
import time
from urllib.parse import parse_qs, urlsplit

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scenarios"))

import harness  # noqa: E402
import scenarios  # noqa: E402
from harness import pages, proc, Response  # noqa: E402
from harness.server import redirect  # noqa: E402

GAME = harness.GAME_HOST
BACK_END = "linux"
TITLE = "Tolva Marvolen : Ostrelia"
# What the test clicks covers the window in the colour the click waits for.
CLICK_STYLE = "position:fixed;inset:0;width:100%;height:100%;border:0;background:#cde"
# Actions whose check ends with a hand-off to the system of its own.
SENTINEL_OF_ITS_OWN = {"drop"}
# What the web-process extension answers a call through the API of a document that was replaced.
DOCUMENT_GONE = "this document can no longer reach the native side"

# A page of the game host shown in the window: it says so and goes back to the driver.
ARRIVED = pages.page(head_script=(
    "report({name: 'arrived', href: location.href});"
    f"setTimeout(function () {{ location.href = {json.dumps(harness.GAME_URL)}; }}, 100);"))

# acted(row): a frame tells the driver that the row's action is under way; a timer set after a
# navigation runs after it has started.
ACTED_JS = """
function acted(row) {
  setTimeout(function () { top.postMessage({acted: row}, '*'); }, 0);
}
"""

# A foreign frame covering the window whose button asks for a new window.
OPENER = pages.page(
    body=f'<button id="go" style="{CLICK_STYLE}">ouvrir</button>',
    head_script=ACTED_JS + """
      var query = new URLSearchParams(location.search);
      window.addEventListener('load', function () {
        document.getElementById('go').onclick = function () {
          window.open(query.get('to'));
          acted(query.get('row'));
        };
        report({name: 'armed', row: query.get('row')});
      });""")

FRAME = pages.page(head_script="report({name: 'framed', href: location.href});")

# ask(what, row): a dialog or a permission, and how it was answered.
ASK_JS = """
function ask(what, row) {
  var told = function (value) { report({name: 'answered', row: row, value: String(value)}); };
  if (what === 'alert') told(alert('Bienvenue'));
  else if (what === 'confirm') told(confirm('Continuer ?'));
  else if (what === 'prompt') told(prompt('Mot de passe du jeu'));
  else if (what === 'print') told(print());
  else if (what === 'notifications') Notification.requestPermission().then(told, told);
  else if (what === 'geolocation') navigator.geolocation.getCurrentPosition(
      function () { told('granted'); }, function (e) { told('error ' + e.code); });
  else if (what === 'clipboard-read') navigator.clipboard.readText().then(
      function () { told('granted'); }, function () { told('refused'); });
  else if (what.indexOf('ostrelia:') === 0) {
    var image = new Image();
    image.onload = function () { told('loaded'); };
    image.onerror = function () { told('refused'); };
    image.src = what;
  }
  else if (what === 'beforeunload') {
    // A page that would keep the player, once the player acted in it; the click leaves it.
    window.addEventListener('beforeunload', function (event) {
      event.preventDefault();
      event.returnValue = 'Quitter la partie ?';
    });
    document.addEventListener('click', function () { location.href = '/autre/page'; },
                              {once: true});
    document.body.style.background = '#cde';  // what the click waits for
    report({name: 'ready', row: row});
  }
  else if (what === 'basic') {
    // A frame of the asking document's origin whose server asks for credentials.
    var challenged = document.createElement('iframe');
    challenged.src = '/scenario/auth?row=' + row;
    document.body.appendChild(challenged);
  }
}
"""

DRIVER = pages.page(body='<div id="stage"></div>', head_script=ASK_JS + """
// The row acted out last, kept across the driver's loads in this window.
var last = sessionStorage.getItem('scenario-row') || '';
// Asked again when the question fails: the engine may drop a fetch of this page while it turns
// a navigation of the row's into a refused download.
function next() {
  fetch('/scenario/next?after=' + encodeURIComponent(last), {cache: 'no-store'})
    .then(function (r) { return r.json(); })
    .then(act, function () { setTimeout(next, 100); });
}
// The page stayed once the client has answered a page call made after the row's action: the
// window takes the page's messages in order, and a timer set now runs after a navigation set
// before it has started.
function stay(row) {
  setTimeout(function () {
    var told = function () {
      report({name: 'stayed', row: row.id, href: location.href});
      next();
    };
    window.__OSTRELIA_IPC__('{"cmd":"plugin:nothing|stayed"}').then(told, told);
  }, 0);
}
// A response the page never sees (a redirect, an attachment) is judged as it arrives: the page
// stays once the server has sent the one for `path`. Asked again when the engine drops the
// question as the row's navigation starts.
function stay_once_served(row, path) {
  fetch('/scenario/served?path=' + encodeURIComponent(path), {cache: 'no-store'}).then(
      function () { stay(row); },
      function () { setTimeout(function () { stay_once_served(row, path); }, 100); });
}
// A row acted out in a frame: the frame tells when its action is under way.
window.addEventListener('message', function (event) {
  if (event.data && event.data.acted && event.data.acted === last) stay({id: last});
});
function act(row) {
  if (!row.id) return;
  last = row.id;
  sessionStorage.setItem('scenario-row', last);
  var stage = document.getElementById('stage');
  if (row.action === 'navigate') {
    location.href = row.target;
    stay(row);
  } else if (row.action === 'download') {
    location.href = row.target;
    stay_once_served(row, new URL(row.target).pathname);
  } else if (row.action === 'redirect') {
    var redirecting = '/scenario/redirect?to=' + encodeURIComponent(row.target);
    location.href = redirecting;
    stay_once_served(row, redirecting);
  } else if (row.action === 'frame' && row.page !== 'game page') {
    stage.innerHTML = cover('https://cadre.example/scenario/top?self=1&row=' + row.id + '&click='
                            + (row.page === 'clicked foreign frame' ? 1 : 0)
                            + '&to=' + encodeURIComponent(row.target));
  } else if (row.action === 'frame') {
    var frame = document.createElement('iframe');
    frame.src = row.target;
    stage.appendChild(frame);
    stay(row);
  } else if (row.action === 'open window' && row.page === 'game page') {
    stage.innerHTML = '<button id="go" style="%s">ouvrir</button>';
    document.getElementById('go').onclick = function () {
      stage.innerHTML = '';
      window.open(row.target);
      stay(row);
    };
    report({name: 'armed', row: row.id});
  } else if (row.action === 'open window') {
    var sandboxed = row.page === 'sandboxed frame';
    stage.innerHTML = cover((sandboxed ? '' : 'https://cadre.example') + '/scenario/opener?row='
                            + row.id + '&to=' + encodeURIComponent(row.target),
                            sandboxed ? 'allow-scripts allow-popups' : '');
  } else if (row.action === 'call' && row.page === 'game page') {
    var told = function (outcome) {
      return function (value) {
        report({name: 'called', row: row.id, outcome: outcome, detail: String(value)});
        next();
      };
    };
    window.__OSTRELIA__.invoke(row.target, {code: row.code}).then(told('resolved'),
                                                                 told('rejected'));
  } else if (row.action === 'call' && row.page === 'replaced document') {
    // The first document calls as it loads and is replaced at once; the driver keeps its API
    // and calls through it once the second document has made its own call.
    var replaced = document.createElement('iframe');
    var called = function (doc) {
      return '/scenario/caller?row=' + row.id + '&doc=' + doc + '&code=' + row.code + '&cmd='
          + encodeURIComponent(row.target);
    };
    replaced.onload = function () {
      var kept = replaced.contentWindow.__OSTRELIA__;
      replaced.onload = function () {
        var told = function (outcome) {
          return function (value) {
            report({name: 'late', row: row.id, outcome: outcome, detail: String(value)});
          };
        };
        kept.invoke(row.target, {code: row.code}).then(told('resolved'), told('rejected'));
      };
      replaced.src = called('second');
    };
    replaced.src = called('first');
    stage.appendChild(replaced);
    next();
  } else if (row.action === 'call') {
    var caller = document.createElement('iframe');
    if (row.page === 'sandboxed frame') caller.setAttribute('sandbox', 'allow-scripts');
    var calling = row.inner + '/scenario/caller?row=' + row.id + '&code=' + row.code + '&cmd='
        + encodeURIComponent(row.target);
    caller.src = row.frame ? row.frame + '/scenario/nest?inner=' + encodeURIComponent(calling)
                           : calling;
    stage.appendChild(caller);
    next();
  } else if (row.action === 'navigate top') {
    stage.innerHTML = '<iframe style="position:fixed;inset:0;width:100%%;height:100%%;border:0" '
        + 'src="https://cadre.example/scenario/top?row=' + row.id + '&click='
        + (row.page === 'clicked foreign frame' ? 1 : 0) + '&to='
        + encodeURIComponent(row.target) + '"></iframe>';
  } else if (row.action === 'request local' && row.page !== 'game page') {
    var prober = document.createElement('iframe');
    prober.src = 'https://cadre.example/scenario/ask?row=' + row.id + '&what='
        + encodeURIComponent(row.target);
    stage.appendChild(prober);
    next();
  } else if (row.action === 'request local') {
    var image = new Image();
    image.onload = function () { report({name: 'answered', row: row.id, value: 'loaded'}); };
    image.onerror = function () { report({name: 'answered', row: row.id, value: 'refused'}); };
    image.src = row.target;
    next();
  } else if ((row.action === 'dialog' || row.action === 'permission' ||
              row.action === 'authenticate') && row.page === 'foreign frame') {
    var asker = document.createElement('iframe');
    asker.src = 'https://cadre.example/scenario/ask?row=' + row.id + '&what=' + row.target;
    stage.appendChild(asker);
    next();
  } else if (row.action === 'dialog' || row.action === 'permission' ||
             row.action === 'authenticate') {
    report({name: 'armed', row: row.id});
    setTimeout(function () { ask(row.target, row.id); next(); }, 0);
  } else if (row.action === 'choose file' && row.page === 'game page') {
    stage.innerHTML = '<input id="file" type="file" '
        + 'style="position:fixed;inset:0;width:100%%;height:100%%">';
    document.getElementById('file').addEventListener('cancel', function () {
      report({name: 'answered', row: row.id, value: 'cancelled'});
    });
    report({name: 'armed', row: row.id});
    next();
  } else if (row.action === 'choose file') {
    stage.innerHTML = '<iframe style="position:fixed;inset:0;width:100%%;height:100%%;border:0" '
        + 'src="https://cadre.example/scenario/chooser?row=' + row.id + '"></iframe>';
    next();
  } else if (row.action === 'drop') {
    // Proof that a drag reached the page; the page takes no drop itself.
    document.addEventListener('dragenter', function () {
      report({name: 'dragged', row: row.id});
    }, {once: true});
    report({name: 'armed', row: row.id});
    next();
  } else if (row.action === 'key') {
    window.addEventListener('keydown', function (event) {
      report({name: 'pressed', row: row.id, key: event.key});
    }, {once: true});
    window.addEventListener('resize', function () {
      report({name: 'resized', row: row.id, w: innerWidth});
    }, {once: true});
    report({name: 'armed', row: row.id, w: innerWidth});
    next();
  } else if (row.action === 'web process ends') {
    report({name: 'armed', row: row.id});
    next();
  } else {
    next();
  }
}
// A frame covering the window, sandboxed as asked.
function cover(src, sandbox) {
  return '<iframe style="position:fixed;inset:0;width:100%%;height:100%%;border:0" '
      + (sandbox ? 'sandbox="' + sandbox + '" ' : '') + 'src="' + src + '"></iframe>';
}
window.addEventListener('pagehide', function () {
  if (last) navigator.sendBeacon('/report?name=left&row=' + last);
});
window.addEventListener('load', next);
""" % CLICK_STYLE)

# A frame of another origin that asks for a dialog or a permission once loaded.
ASKER = pages.page(head_script=ASK_JS + """
  var query = new URLSearchParams(location.search);
  window.addEventListener('load', function () { ask(query.get('what'), query.get('row')); });""")

# A frame of another origin covering the window that navigates the main frame, at once or on
# the player's click.
TOP = pages.page(
    body=f'<button id="go" style="{CLICK_STYLE}">aller</button>',
    head_script=ACTED_JS + """
      var query = new URLSearchParams(location.search);
      function go() {
        // The engine itself may refuse a foreign frame's navigation of the window, by throwing.
        try {
          (query.get('self') === '1' ? location : top.location).href = query.get('to');
        } finally {
          acted(query.get('row'));
        }
      }
      window.addEventListener('load', function () {
        if (query.get('click') !== '1') return go();
        document.getElementById('go').onclick = go;
        report({name: 'armed', row: query.get('row')});
      });""")

# A frame of another origin covered by a file field, which hears "cancel" when no chooser comes.
CHOOSER = pages.page(
    body='<input id="file" type="file" style="position:fixed;inset:0;width:100%;height:100%">',
    head_script="""
      var query = new URLSearchParams(location.search);
      window.addEventListener('load', function () {
        document.getElementById('file').addEventListener('cancel', function () {
          report({name: 'answered', row: query.get('row'), value: 'cancelled'});
        });
        report({name: 'armed', row: query.get('row')});
      });""")

# What a drop row's sentinel drops after the row's address: the system gets it.
DROP_SENTINEL = "https://autre.example/depose"

# A frame that calls the page API as soon as it is loaded and reports how the call ended.
CALLER = pages.page(head_script="""
  var query = new URLSearchParams(location.search);
  window.addEventListener('load', function () {
    var told = function (outcome) {
      return function (value) {
        report({name: 'called', row: query.get('row'), doc: query.get('doc') || '',
                outcome: outcome, detail: String(value)});
      };
    };
    window.__OSTRELIA__.invoke(query.get('cmd'), {code: Number(query.get('code'))})
      .then(told('resolved'), told('rejected'));
  });""")

# A frame that holds another (a frame inside a frame).
NEST = pages.page(head_script="""
  var query = new URLSearchParams(location.search);
  window.addEventListener('load', function () {
    var inner = document.createElement('iframe');
    inner.src = query.get('inner');
    document.body.appendChild(inner);
  });""")

# What a server that asks for credentials sends with its 401: a page that says it was shown.
REFUSED_SIGN_IN = pages.page(head_script="""
  var query = new URLSearchParams(location.search);
  report({name: 'answered', row: query.get('row'), value: '401 page'});""")

# Where the frames of each kind of caller come from: the calling document's origin, and the
# origin of the frame that holds it where it is inside another.
FRAME_ORIGIN = {"foreign frame": "https://cadre.example", "sub-domain frame": f"https://sub.{GAME}",
                "sandboxed frame": f"https://{GAME}", "same-origin frame": f"https://{GAME}",
                "replaced document": f"https://{GAME}", "nested game frame": f"https://{GAME}",
                "foreign frame in a game frame": "https://cadre.example"}
HOLDER_ORIGIN = {"nested game frame": f"https://{GAME}",
                 "foreign frame in a game frame": f"https://{GAME}"}


def call_code(row):
    """The exit code a row's call sends: one the command refuses where the list lets it by."""
    return scenarios.ALLOWED_CALL_CODE if row.outcome == scenarios.CALL_ALLOWED else 3

# How the game host answers a first load that fails.
FIRST_ANSWERS = {"closed without an answer": Response(drop=True)}


class Rows:
    """The row the driver acts out now; the driver's question for the next row waits for it."""

    def __init__(self):
        self._condition = threading.Condition()
        self._row = None
        self._id = ""

    def set(self, number, row):
        with self._condition:
            self._id = str(number) if row else ""
            self._row = row
            self._condition.notify_all()

    def answer(self, record):
        after = record["path"].partition("after=")[2]
        with self._condition:
            self._condition.wait_for(lambda: self._id != after or not self._row, timeout=60)
            row = self._row
            body = {} if not row else {"id": self._id, "page": row.page, "action": row.action,
                                       "target": row.address(GAME), "code": call_code(row),
                                       "inner": FRAME_ORIGIN.get(row.page, ""),
                                       "frame": HOLDER_ORIGIN.get(row.page, "")}
        return Response(body=json.dumps(body), content_type="application/json",
                        headers={"Cache-Control": "no-store"})


def query_of(record, name):
    return parse_qs(urlsplit(record["path"]).query)[name][0]


def redirect_to(record):
    return redirect(query_of(record, "to"))


def game_answers(first):
    """The driver, after `first` (a failed answer) for the first load if there is one."""
    answered = []

    def answer(record):
        answered.append(record)
        return first if first and len(answered) == 1 else Response(body=DRIVER)
    return answer


class Scenarios(harness.E2ETestCase):
    def start_group(self, rows, first_answer=None):
        self.server.reset()
        self.profile = self.new_profile()
        self.rows = rows
        self.serve_game(game_answers(first_answer))
        self.server.route((GAME, "/scenario/next"), rows.answer)
        self.server.route((GAME, "/scenario/redirect"), redirect_to)
        self.server.route((GAME, "/scenario/served"), self.served)
        for path in ("/autre/page", "/port/chemin", "/cible-interne", "/popup"):
            self.server.route((GAME, path), Response(body=ARRIVED))
        for host in ("cadre.example", GAME):
            self.server.route((host, "/scenario/opener"), Response(body=OPENER))
        self.server.route((GAME, "/scenario/nest"), Response(body=NEST))
        self.server.route(("cadre.example", "/scenario/ask"), Response(body=ASKER))
        for host in ("cadre.example", GAME):
            self.server.route((host, "/scenario/auth"), Response(
                status=401, body=REFUSED_SIGN_IN,
                headers={"WWW-Authenticate": 'Basic realm="Tolva Marvolen : session expirée"'}))
        self.server.route(("cadre.example", "/scenario/top"), Response(body=TOP))
        self.server.route(("cadre.example", "/scenario/chooser"), Response(body=CHOOSER))
        for host in ("autre.example", f"sub.{GAME}"):
            self.server.route((host, "/cadre"), Response(body=FRAME))
        for host in ("cadre.example", f"sub.{GAME}", GAME):
            self.server.route((host, "/scenario/caller"), Response(body=CALLER))
        self.server.route((GAME, "/fichier.zip"), Response(
            body=b"PK\x05\x06" + bytes(18), content_type="application/zip",
            headers={"Content-Disposition": 'attachment; filename="fichier.zip"'}))
        self.shown = self.display()
        self.client = self.start_client(self.shown)
        self.opened = []

    def served(self, record):
        """Answers once the game host has been asked for the path the driver names."""
        path = query_of(record, "path")
        self.server.wait_for_request(30, host=GAME, path=path)
        return Response(status=204)

    def wait_report(self, name, number, timeout=30):
        report = self.server.wait_for_report(timeout, name=name, row=str(number))
        self.assertIsNotNone(report, f"no '{name}' report" + self.output_of(self.client))
        return report

    def expect_nothing_opened_but(self, target, outcome):
        if outcome == scenarios.OPENED:
            self.opened.append(target)
            self.profile.wait_opened(len(self.opened), timeout=10)
        self.assertEqual(self.profile.opened(), self.opened)

    def expect_not_requested(self, target):
        address = target.split("#")[0]
        self.assertEqual(self.server.requests(match=lambda r: r["url"] == address), [],
                         "the target was requested")

    def game_loads(self):
        return self.server.requests(host=GAME, bare_path="/launcher.php")

    def check_call(self, number, row):
        if row.outcome == scenarios.RUN_ENDS:
            self.assertEqual(self.wait_exit(self.client, 30), 3, self.output_of(self.client))
            return
        if row.outcome == scenarios.NOT_TO_NEW:
            # The new document gets its own answer; the replaced one's API reaches nothing now.
            called = self.server.wait_for_report(30, name="called", row=str(number), doc="second")
            self.assertIsNotNone(called, "no answer in the new document")
            self.assertEqual((called["outcome"], called["detail"]),
                             ("rejected", scenarios.refusal(row.target)), called)
            late = self.wait_report("late", number)
            self.assertEqual((late["outcome"], late["detail"]),
                             ("rejected", DOCUMENT_GONE), late)
            return
        called = self.wait_report("called", number)
        expected = (scenarios.ARGS_REFUSED if row.outcome == scenarios.CALL_ALLOWED
                    else scenarios.refusal(row.target))
        self.assertEqual((called["outcome"], called["detail"]), ("rejected", expected), called)

    def check_key(self, number, row):
        armed = self.wait_report("armed", number)
        loads = len(self.game_loads())
        window = self.shown.wait_window(pid=self.client.pid)[0]
        self.shown.key(window, row.target)
        zoom = scenarios.zoom_of(row.outcome)
        if zoom is not None:
            # The page's width in its own pixels follows the zoom from the last one.
            width = int(armed["w"]) * self.zoom / zoom
            self.zoom = zoom
            resized = self.wait_report("resized", number)
            self.assertLessEqual(abs(int(resized["w"]) - width), 2, resized)
            self.assertEqual(len(self.game_loads()), loads, "reloaded")
            return
        if row.outcome == scenarios.RELOADED:
            self.assertTrue(self.wait_loads(loads + 1), "not reloaded")
            return
        self.wait_report("pressed", number)  # comes after a reload would have
        self.assertEqual(len(self.game_loads()), loads, "reloaded")

    def web_processes(self):
        pids = proc.descendants(self.client.pid)
        return [p for p, name in zip(pids, proc.command_names(pids))
                if name.startswith("WebKitWebProc")]

    def check_web_process_ends(self, number, row):
        self.wait_report("armed", number)
        found = self.web_processes()
        self.assertTrue(found, "no web process" + self.output_of(self.client))
        loads = len(self.game_loads())
        for pid in found:
            os.kill(pid, signal.SIGKILL)
        if row.outcome == scenarios.CRASH_ENDS:
            self.assertEqual(self.wait_exit(self.client, 30), 101, self.output_of(self.client))
            self.assertIn(scenarios.ENGINE_STOPPED, self.client.stderr())
            return
        proc.wait_gone(found, 10)
        # The failure page's link, focused, is its only way back; nothing loads before it.
        window = self.shown.wait_window(pid=self.client.pid)[0]
        deadline = time.monotonic() + 30
        while len(self.game_loads()) == loads and time.monotonic() < deadline:
            self.shown.key(window, "Return")
            self.wait_loads(loads + 1, timeout=0.5)
        self.assertEqual(len(self.game_loads()), loads + 1,
                         "the failure page's retry" + self.output_of(self.client))

    def wait_loads(self, count, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if len(self.game_loads()) >= count:
                return True
            time.sleep(0.05)
        return None

    def check_failure_page(self, number, row):
        # The failure page's own retry, after its delay, brings the game page.
        self.assertTrue(self.wait_loads(2), "no retry" + self.output_of(self.client))
        first, second = self.game_loads()[:2]
        self.assertGreaterEqual(second["t"] - first["t"], 1.5, "retried before its delay")

    def check_answer(self, number, row):
        if row.outcome == scenarios.LEFT_UNASKED:
            self.wait_report("ready", number)
            window = self.shown.wait_window(pid=self.client.pid)[0]
            self.click_when_shown(window, (300, 300))
            arrived = self.server.wait_for_report(30, name="arrived", match=lambda r: (
                r["href"] == f"https://{GAME}/autre/page"))
            self.assertIsNotNone(arrived, "not left" + self.output_of(self.client))
            self.assertEqual(len(self.shown.windows(pid=self.client.pid)), 1, "a dialog showed")
            return
        if row.outcome == scenarios.OWN_DIALOG:
            self.wait_report("armed", number)
            windows = self.shown.wait_window(pid=self.client.pid, count=2, timeout=20)
            self.assertEqual([self.shown.title(w) for w in windows],
                             ["Tolva Marvolen : Ostrelia"] * 2)
            dialog = min(windows, key=lambda w: self.shown.geometry(w).width)
            self.shown.key(dialog, "Return")
            self.assertEqual(self.wait_report("answered", number)["value"], "undefined")
            return
        answered = self.wait_report("answered", number)
        expected = {"alert": "undefined", "confirm": "false", "prompt": "null",
                    "print": "undefined", "notifications": "denied", "geolocation": "error 1",
                    "clipboard-read": "refused", "basic": "401 page"}.get(row.target, "refused")
        self.assertEqual(answered["value"], expected, answered)
        self.assertEqual(len(self.shown.windows(pid=self.client.pid)), 1, "a dialog showed")

    def check_chooser(self, number, row):
        self.wait_report("armed", number)
        window = self.shown.wait_window(pid=self.client.pid)[0]
        self.shown.click(window, 300, 300)
        if row.outcome == scenarios.OWN_CHOOSER:
            windows = self.shown.wait_window(pid=self.client.pid, count=2, timeout=20)
            self.assertEqual([self.shown.title(w) for w in windows], [TITLE] * 2,
                             "no chooser" + self.output_of(self.client))
            self.shown.key(next(w for w in windows if w != window), "Escape")
        self.assertEqual(self.wait_report("answered", number)["value"], "cancelled")
        self.assertTrue(self.wait_windows(1), "a chooser stays or showed")

    def wait_windows(self, count, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if len(self.shown.windows(pid=self.client.pid)) == count:
                return True
            time.sleep(0.05)
        return False

    def drop(self, address, onto):
        """Another program's window, from which `address` is dragged onto the middle of `onto`."""
        source = self.start([os.environ["TOLVA_E2E_DROP_SOURCE"], address],
                            self.env(self.shown), name="drop-source")
        dragged = self.shown.wait_window(pid=source.pid)[0]
        self.shown.move(dragged, 0, 0)
        self.shown.drag(dragged, (100, 100), onto, (600, 400))
        source.stop()

    def check_drop(self, number, row):
        # Dropped again where the window manager had not given the new window the press yet.
        self.wait_report("armed", number)
        window = self.shown.wait_window(pid=self.client.pid)[0]
        for _ in range(3):
            self.drop(row.target, window)
            if self.server.wait_for_report(5, name="dragged", row=str(number)):
                break
        self.assertIsNotNone(self.server.wait_for_report(1, name="dragged", row=str(number)),
                             "the drag never reached the page")
        for _ in range(3):
            self.drop(DROP_SENTINEL, window)
            if self.profile.wait_opened(len(self.opened) + 1):
                break
        self.expect_nothing_opened_but(DROP_SENTINEL, scenarios.OPENED)
        self.assertEqual(self.server.reports(name="ran"), [], "the dropped script ran")
        self.assertTrue(self.client.running(), self.output_of(self.client))

    def check(self, number, row):
        target = row.address(GAME)
        if row.action == "choose file":
            return self.check_chooser(number, row)
        if row.action == "drop":
            return self.check_drop(number, row)
        if row.action in ("dialog", "permission", "authenticate", "request local"):
            return self.check_answer(number, row)
        if row.action == "call":
            return self.check_call(number, row)
        if row.action == "key":
            return self.check_key(number, row)
        if row.action == "load":
            return self.check_failure_page(number, row)
        if row.action == "web process ends":
            return self.check_web_process_ends(number, row)
        if row.action == "open window" or row.page == "clicked foreign frame":
            self.wait_report("armed", number)
            window = self.shown.wait_window(pid=self.client.pid)[0]
            self.click_when_shown(window, (300, 300))
        if row.outcome == scenarios.SHOWN:
            arrived = self.server.wait_for_report(30, name="arrived", match=lambda r: (
                r["href"].split("#")[0] == target.split("#")[0]))
            self.assertIsNotNone(arrived, "not shown" + self.output_of(self.client))
            self.expect_nothing_opened_but(target, row.outcome)
            return
        if row.outcome == scenarios.LEFT:
            self.wait_report("left", number)
            self.expect_nothing_opened_but(target, row.outcome)
            return
        if row.outcome == scenarios.PUT_BACK:
            # The engine shows it before anyone is asked: the driver leaves, then comes back
            # (again, or from the engine's cache) and asks for the row after this one.
            self.wait_report("left", number)
            left = self.server.wait_for_request(
                30, host=GAME, path=f"/report?name=left&row={number}")
            back = self.server.wait_for_request(30, host=GAME, match=lambda r: (
                r["path"] == f"/scenario/next?after={number}" and r["t"] > left["t"]))
            self.assertIsNotNone(back, "the game page did not come back"
                                 + self.output_of(self.client))
            self.expect_nothing_opened_but(target, row.outcome)
            return
        if row.action == "download":
            self.assertIsNotNone(self.server.wait_for_request(30, host=GAME, bare_path="/fichier.zip"))
        if row.action == "frame" and target.startswith("https:"):
            self.assertIsNotNone(self.server.wait_for_report(30, name="framed", href=target))
        stayed = self.wait_report("stayed", number)
        self.assertTrue(stayed["href"].startswith(f"https://{GAME}/"), stayed)
        self.assertEqual(len(self.shown.windows(pid=self.client.pid)), 1, "one window")
        self.expect_nothing_opened_but(target, row.outcome)
        if row.outcome in (scenarios.REFUSED, scenarios.OPENED):
            self.expect_not_requested(target)
        if row.action == "download":
            written = [name for _, _, files in os.walk(self.profile.home) for name in files
                       if name.startswith("fichier")]
            self.assertEqual(written, [], "a download was written")

    def check_sentinel(self, driver, group, number):
        """Nothing was handed to the system but the rows' own: the sentinel, which is, comes
        after them all."""
        sentinel = scenarios.Row(group, "game page", "navigate", scenarios.SENTINEL_TARGET,
                                 scenarios.OPENED)
        driver.set(number, sentinel)
        self.opened.append(sentinel.target)
        self.assertEqual(self.profile.wait_opened(len(self.opened), timeout=20), self.opened)

    def test_every_row(self):
        for group in scenarios.groups():
            rows = [row for row in scenarios.rows(group) if BACK_END not in row.not_on]
            if not rows:
                continue
            with self.subTest(group=group):
                driver = Rows()
                self.zoom = 1.0
                driver.set(0, rows[0])
                self.start_group(driver, FIRST_ANSWERS.get(rows[0].target))
                self.assertIsNotNone(self.wait_game_request(), self.output_of(self.client))
                for number, row in enumerate(rows):
                    if number == len(rows) - 1 and row.outcome == scenarios.LEFT:
                        # The driver leaves for good: the sentinel goes before.
                        self.check_sentinel(driver, group, len(rows))
                    with self.subTest(row=row.name):
                        driver.set(number, row)
                        self.check(number, row)
                if (rows[-1].outcome != scenarios.LEFT and not scenarios.ends_the_run(rows[-1])
                        and rows[-1].action not in SENTINEL_OF_ITS_OWN):
                    self.check_sentinel(driver, rows[-1].group, len(rows))
                driver.set(len(rows) + 1, None)
                if not scenarios.ends_the_run(rows[-1]):
                    self.assertTrue(self.client.running(), self.output_of(self.client))
                self._stop_all()


if __name__ == "__main__":
    harness.main()
