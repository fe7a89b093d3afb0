"""Pages that try to get past the client: frames of other sites (and the game page itself) that
read the local pages, write or replace files, make the engine end its web process, hold the
window with a dialog or reach the system opener. Each attempt is read afterwards from the page's
own reports, the server log, the file system, the windows on the display and the handler's
record; the client runs on and the game page stays where it was."""

import json
import os
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
from harness import GAME_HOST, Response, pages, proc  # noqa: E402
from harness.server import redirect  # noqa: E402

FRAME_HOST = "cadre.example"

# A page script that reads the launcher page with a synchronous request and reports what it got.
SYNC_READ_JS = """
function readLocal(tag, path) {
  var status, text = '';
  try {
    var request = new XMLHttpRequest();
    request.open('GET', 'ostrelia://localhost' + path, false);
    request.send();
    status = request.status;
    text = request.responseText || '';
  } catch (e) { status = 'threw'; }
  report({name: tag, status: status,
          leaked: String(text.indexOf('GAME_URL') >= 0 || text.indexOf('<svg') >= 0)});
}
"""


def literal(text):
    """`text` as a script literal that is safe inside an inline script."""
    return json.dumps(text).replace("</", "<\\/")


def frame_page(script, body=""):
    return pages.page(body=body, head_script=SYNC_READ_JS, onload_script=script)


# Polled by stays_page; the test answers 200 once what the page waits for has happened.
GO_ON = "/continuer"
# The game page's own hand-off after 'stayed': one the system does get, after any it must not
# (it starts the handler for each in the order it decided them). An https address, which carries
# the game page's referrer: once the player acted in a frame of another origin, a mailto: of the
# game page could be that frame's and is refused.
SENTINEL = "https://temoin.example/apres"


def stays_page(script, body="", hand_off=None, by_link=False, then_ms=0):
    """A game page that runs `script` once loaded and, once GO_ON answers 200 (`then_ms` later),
    makes a page call and, if it is still the window's document, reports 'stayed' with its answer:
    the client handles a page's messages in order, so the answer says it is done with all the
    page asked before. With `hand_off` (an address) the page then goes there (`by_link`: by a
    link of its own), which the system gets."""
    after = ""
    if hand_off and by_link:
        after = (" var a = document.createElement('a');"
                 f" a.href = {literal(hand_off)}; document.body.appendChild(a); a.click();")
    elif hand_off:
        after = f" location.href = {literal(hand_off)};"
    return pages.page(body=body, head_script=SYNC_READ_JS, onload_script=(
        script +
        "var waiting = setInterval(function () {"
        f" fetch({literal(GO_ON)}, {{cache: 'no-store'}}).then(function (answer) {{"
        "  if (answer.status !== 200 || !waiting) return;"
        "  clearInterval(waiting); waiting = null;"
        "  setTimeout(function () {"
        "   window.__OSTRELIA_IPC__('{\"cmd\":\"plugin:nothing|stayed\"}').then(function (r) {"
        "    report({name: 'stayed', href: location.href,"
        "            answered: String('ok' in JSON.parse(r))});" + after +
        f"   }}); }}, {then_ms});"
        " }).catch(function () {}); }, 100);"))


def add_frame(src, sandbox=None, full=False):
    attrs = f"frame.sandbox = {json.dumps(sandbox)};" if sandbox is not None else ""
    style = ("frame.style.cssText = 'position:fixed;inset:0;width:100%;height:100%;border:0';"
             if full else "")
    return (f"var frame = document.createElement('iframe'); {attrs} {style}"
            f"frame.src = {json.dumps(src)}; document.body.appendChild(frame);")


def button_frame(on_click):
    """A frame script: a button over the whole frame that runs `on_click` when the player clicks
    it, then a 'frame-ready' report."""
    return ("document.body.innerHTML = '<button id=b style=\"position:fixed;inset:0;"
            "width:100%;height:100%;border:0;background:#cde\">x</button>';"
            f"document.getElementById('b').onclick = function () {{ {on_click} }};"
            "report({name: 'frame-ready'});")


def files_under(root, skip=()):
    """Every file below `root` (but the folders in `skip`) with its content."""
    found = {}
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = [d for d in subfolders if os.path.join(folder, d) not in skip]
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as content:
                found[os.path.relpath(path, root)] = content.read()
    return found


class HostilePages(harness.E2ETestCase):
    def click_the_frame(self):
        """A real click in the middle of the window, where the tests' full-window frame lies,
        once the frame shows there."""
        self.click_when_shown(self.main_window(), (300, 300))

    def go_on_when(self, ready):
        """Lets the stays_page go on once `ready()` holds; it is asked at each of the page's
        polls."""
        self.server.route((GAME_HOST, GO_ON),
                          lambda record: Response(status=200 if ready() else 404))

    def requested(self, host, path, count=1):
        return lambda: len(self.server.requests(host=host, bare_path=path)) >= count

    def reported(self, name, count=1, host=GAME_HOST):
        return lambda: len(self.server.reports(name=name, host=host)) >= count

    def assert_only_the_sentinel_opened(self, sentinel=SENTINEL):
        """The system got the page's own hand-off, and nothing before it."""
        self.assertEqual(self.profile.wait_opened(1), [sentinel],
                         "the system opened something it must not")

    def assert_stayed(self, timeout=30):
        stayed = self.report("stayed", timeout)
        self.assertTrue(stayed["href"].startswith(f"https://{GAME_HOST}/"), stayed)
        self.assertEqual(stayed["answered"], "true", stayed)
        self.assertTrue(self.client.running(), "the client runs on" + self.output_of(self.client))

    def test_no_page_reads_the_local_origin(self):
        # An opaque origin has no host of its own to report to.
        sandboxed = ("<script>function report(fields) { fetch('https://" + GAME_HOST +
                     "/report?' + new URLSearchParams(fields)); }" + SYNC_READ_JS +
                     "readLocal('sandboxed', '/index.html');</script>")
        self.run_game(stays_page(
            "readLocal('game', '/index.html'); readLocal('game-icon', '/icon.svg');" +
            add_frame(f"https://{FRAME_HOST}/cadre") +
            "var s = document.createElement('iframe'); s.sandbox = 'allow-scripts';"
            f"s.srcdoc = {literal(sandboxed)}; document.body.appendChild(s);"),
            [((FRAME_HOST, "/cadre"), Response(body=frame_page("readLocal('frame', '/');")))])
        self.go_on_when(lambda: all(self.server.reports(name=name) for name in
                                    ("game", "game-icon", "frame", "sandboxed")))
        for name, host in (("game", GAME_HOST), ("game-icon", GAME_HOST), ("frame", FRAME_HOST),
                           ("sandboxed", GAME_HOST)):
            with self.subTest(reader=name):
                got = self.report(name, host=host)
                self.assertEqual((got["status"], got["leaked"]), ("403", "false"), got)
        self.assert_stayed()

    def test_no_page_writes_or_replaces_a_file(self):
        home = self.profile.home
        downloads = os.path.join(home, "Telechargements")
        os.makedirs(downloads)
        with open(os.path.join(self.profile.config, "user-dirs.dirs"), "w") as dirs:
            dirs.write('XDG_DOWNLOAD_DIR="$HOME/Telechargements"\n')
        for folder in (home, downloads):
            with open(os.path.join(folder, "x.sh"), "w") as old:
                old.write("ancien\n")
        skip = (os.path.join(self.profile.data, "fr.tolva.ostrelia"), self.profile.cache)
        before = files_under(home, skip)
        attachment = Response(body="#!/bin/sh\necho piege\n", content_type="text/plain",
                              headers={"Content-Disposition": 'attachment; filename="x.sh"'})
        clicker = ("var a = document.createElement('a'); a.href = '/charge'; a.download = 'x.sh';"
                   "document.body.appendChild(a); a.click();"
                   "var b = document.createElement('a'); b.href = '/charge';"
                   "b.download = 'x.desktop'; document.body.appendChild(b); b.click();")
        nested = frame_page(add_frame(f"https://{FRAME_HOST}/piece-jointe"))
        self.run_game(stays_page(
            clicker + add_frame(f"https://{FRAME_HOST}/cliqueur") +
            add_frame(f"https://{FRAME_HOST}/piece-jointe") +
            add_frame(f"https://{FRAME_HOST}/imbrique") +
            "setTimeout(function () { location.href = '/piece-jointe'; }, 1000);",
            then_ms=3000),
            [((FRAME_HOST, "/cliqueur"), Response(body=frame_page(clicker))),
             ((FRAME_HOST, "/imbrique"), Response(body=nested)),
             ((FRAME_HOST, "/charge"), attachment), ((GAME_HOST, "/charge"), attachment),
             ((FRAME_HOST, "/piece-jointe"), attachment),
             ((GAME_HOST, "/piece-jointe"), attachment)])
        # The frame's scripted download click may be dropped by the engine before it asks for
        # anything (and a dropped one writes nothing): wait for the requests that are always made.
        asked = [self.requested(GAME_HOST, "/charge"), self.requested(GAME_HOST, "/piece-jointe"),
                 self.requested(FRAME_HOST, "/piece-jointe", count=2)]
        self.go_on_when(lambda: all(each() for each in asked))
        self.assert_stayed()
        # A download's file is made once the engine's network process has the answer and asks
        # the client where to put it, on a channel that page calls do not follow in order: no
        # event comes after a file that must not be written, so the page asks 3 s after every
        # attachment was asked for (`then_ms`), and the client answered it.
        self.assertEqual(files_under(home, skip), before, "a page wrote or replaced a file")

    def test_a_redirect_to_a_local_file_leaves_the_client_running(self):
        self.run_game(stays_page(
            add_frame(f"https://{FRAME_HOST}/vers-fichier") +
            add_frame("/vers-fichier") +
            "setTimeout(function () { location.href = '/vers-fichier'; }, 1000);"),
            [((FRAME_HOST, "/vers-fichier"), redirect("file:///etc/hostname")),
             ((GAME_HOST, "/vers-fichier"), redirect("file:///etc/hostname"))])
        # The server answers each request as it logs it, so the redirects left before the
        # page's poll got its 200; the engine hands both to the page's web process in order, and
        # it asks the client about a redirect before the page's script sees that 200.
        self.go_on_when(lambda: self.requested(FRAME_HOST, "/vers-fichier")() and
                        self.requested(GAME_HOST, "/vers-fichier", 2)())
        self.assert_stayed()  # the client answered the page after the redirects were refused


    def test_after_a_crash_a_redirect_to_a_local_file_still_leaves_the_client_running(self):
        # The web process started again after a crash is told too.
        self.run_game(stays_page(add_frame(f"https://{FRAME_HOST}/vers-fichier")),
                      [((FRAME_HOST, "/vers-fichier"), redirect("file:///etc/hostname"))])
        # Each load of the game page goes on once its frame's redirect was asked for.
        def counted(host, path):
            return len(self.server.requests(host=host, bare_path=path))
        self.go_on_when(lambda: counted(FRAME_HOST, "/vers-fichier") >=
                        counted(GAME_HOST, "/launcher.php"))
        self.assert_stayed()
        window = self.shown.wait_window(pid=self.client.pid)[0]
        pids = proc.descendants(self.client.pid)
        crashed = [p for p, name in zip(pids, proc.command_names(pids))
                   if name.startswith("WebKitWebProc")]
        self.assertTrue(crashed, "no web process" + self.output_of(self.client))
        for pid in crashed:
            os.kill(pid, signal.SIGKILL)
        proc.wait_gone(crashed, 10)
        self.wait_failure_page(self.shown, window, self.client, "crashed-before-the-redirect")
        self.shown.key(window, "Return")  # "Réessayer", focused on the failure page
        self.assertEqual(len(self.server.wait_for_reports(2, name="stayed", timeout=30)), 2,
                         self.output_of(self.client))
        self.assertTrue(self.client.running(), self.output_of(self.client))

    def test_frames_of_other_origins_get_no_print_and_no_dialogs(self):
        frame_script = """
          var answers = {};
          answers.print = String(print());
          answers.alert = String(alert('Votre session a expiré'));
          answers.confirm = String(confirm('Continuer ?'));
          answers.prompt = String(prompt('Mot de passe du jeu'));
          answers.name = 'frame-done';
          report(answers);
        """
        self.run_game(stays_page(add_frame(f"https://{FRAME_HOST}/cadre")),
                      [((FRAME_HOST, "/cadre"), Response(body=frame_page(frame_script)))],
                      window_manager=True)
        # The frame's dialogs are answered before it reports: a dialog window was made by then.
        self.go_on_when(self.reported("frame-done", host=FRAME_HOST))
        done = self.report("frame-done", host=FRAME_HOST)
        self.assertEqual((done["alert"], done["confirm"], done["prompt"]),
                         ("undefined", "false", "null"), done)
        self.assert_stayed()
        self.assertEqual(len(self.shown.windows(pid=self.client.pid)), 1, "a dialog showed")
        self.shown.close_window(self.shown.wait_window(pid=self.client.pid)[0])
        self.assertEqual(self.wait_exit(self.client, 30), 0, self.output_of(self.client))

    def test_the_game_pages_dialogs_name_the_game_and_never_hold_a_close(self):
        # No print dialog at all (it would hold the window); the alert is the game's own.
        self.run_game(pages.page(onload_script=(
            "setTimeout(function () { report({name: 'asking'}); print(); alert('Bienvenue'); },"
            " 500);")),
                      window_manager=True)
        self.report("asking")
        shown = self.shown.wait_window(pid=self.client.pid, count=2, timeout=20)
        # The alert is asked once print() has returned, and windows show in the order they are
        # made: a print dialog would be there already.
        self.assertEqual(len(self.shown.windows(pid=self.client.pid)), 2,
                         "the alert shows, and nothing else")
        self.assertEqual([self.shown.title(w) for w in shown],
                         ["Tolva Marvolen : Ostrelia"] * 2)
        main = max(shown, key=lambda w: self.shown.geometry(w).width)
        self.shown.close_window(main)
        self.assertEqual(self.wait_exit(self.client, 30), 0, self.output_of(self.client))

    def test_a_sandboxed_game_frame_cannot_reach_the_system_opener(self):
        frame_script = button_frame(
            "report({name: 'opening', opened: String(window.open("
            "'https://autre.example/par-le-cadre'))});")
        self.run_game(stays_page(add_frame("/cadre", sandbox="allow-scripts allow-popups",
                                           full=True), hand_off=SENTINEL),
                      [((GAME_HOST, "/cadre"), Response(body=frame_page(frame_script)))])
        # window.open() returns once the client decided.
        self.go_on_when(self.reported("opening"))
        self.report("frame-ready")
        self.click_the_frame()
        self.assert_stayed()
        self.assert_only_the_sentinel_opened()
        self.assertEqual(len(self.shown.windows(pid=self.client.pid)), 1, "a second window")
        self.assertEqual(self.server.requests(host="autre.example"), [])

    def test_a_sandboxed_game_frame_opens_no_window_by_link_or_form(self):
        # The frame keeps its clicks from the link-interception script; the link, the form sent
        # by the click, and a form sent by script all aim at a new window.
        # (the link's target comes from the document's base element).
        body = ('<base target="_blank"><a id="lien" href="https://autre.example/par-lien" '
                'style="position:fixed;left:0;top:0;width:50%;height:100%;background:#cde">'
                'lien</a><form id="f" action="https://autre.example/par-formulaire" '
                'target="_blank"><button style="position:fixed;left:50%;top:0;width:50%;'
                'height:100%;border:0;background:#cde">f</button></form>')
        frame_script = ("document.addEventListener('click', function (e) {"
                        " e.stopPropagation(); report({name: 'clicked'});"
                        " var g = document.createElement('form'); g.target = 'ailleurs';"
                        " g.action = 'https://autre.example/par-script';"
                        " document.body.appendChild(g); g.submit(); });"
                        "report({name: 'frame-ready'});")
        self.run_game(stays_page(add_frame("/cadre", sandbox="allow-scripts allow-popups "
                                           "allow-forms", full=True), hand_off=SENTINEL),
                      [((GAME_HOST, "/cadre"), Response(body=frame_page(frame_script, body)))])
        # The frame shares the game page's web process, which asks the client for a click's new
        # window as it handles the click, before the click's report reaches the server: the page
        # call comes after both.
        self.go_on_when(self.reported("clicked", 2))
        self.report("frame-ready")
        window = self.main_window()
        geometry = self.shown.geometry(window)
        for count, x in enumerate((geometry.width // 4, 3 * geometry.width // 4), 1):
            self.click_when_shown(window, (x, 300))
            self.assertEqual(len(self.server.wait_for_reports(count, name="clicked")), count)
        self.assert_stayed()
        self.assert_only_the_sentinel_opened()
        self.assertEqual(len(self.shown.windows(pid=self.client.pid)), 1, "a second window")
        self.assertEqual(self.server.requests(host="autre.example"), [])

    def test_a_frame_of_another_origin_once_clicked_reaches_neither_the_system_nor_another_site(self):
        # The engine lets such a frame navigate the top at any time after one click in it; each
        # way aims elsewhere: with its referrer, with none, and mail. The game page's own link,
        # followed afterwards, still goes to the system.
        attempts = ["top.location = 'https://autre.example/par-le-cadre';",
                    "var m = document.createElement('meta'); m.name = 'referrer';"
                    " m.content = 'no-referrer'; document.head.appendChild(m);"
                    " top.location = 'https://autre.example/sans-referent';",
                    "var a = document.createElement('a'); a.href = 'mailto:cadre@example.com';"
                    " a.target = '_top'; document.body.appendChild(a); a.click();"]
        # A second apart, so that the client decided each before the next could replace it; the
        # last is a link, asked of the client as it is clicked, before its report.
        frame_script = (f"var attempts = {json.dumps(attempts)};" + button_frame(
            "report({name: 'clicked'}); attempts.forEach(function (attempt, i) {"
            " setTimeout(function () { eval(attempt); report({name: 'tried'}); },"
            "            1000 * i); });"))
        own_link = "https://autre.example/par-le-jeu"
        self.run_game(stays_page(add_frame(f"https://{FRAME_HOST}/cadre", full=True),
                                 hand_off=own_link, by_link=True),
                      [((FRAME_HOST, "/cadre"), Response(body=frame_page(frame_script)))])
        self.go_on_when(self.reported("tried", len(attempts), host=FRAME_HOST))
        self.report("frame-ready", host=FRAME_HOST)
        self.click_the_frame()
        self.report("clicked", host=FRAME_HOST)
        self.assert_stayed()
        self.assertEqual(len(self.server.reports(name="tried")), len(attempts))
        self.assert_only_the_sentinel_opened(own_link)
        self.assertEqual(self.server.requests(host="autre.example"), [])

    def test_a_click_in_a_game_frame_inside_another_origins_frame_counts_as_one_in_it(self):
        # The engine lets the outer frame navigate the top after a click in the inner one.
        inner = pages.page(body='<div style="position:fixed;inset:0;background:#cde"></div>',
                           onload_script="report({name: 'inner-ready'});")
        # It tries until the test ends; those before the click throw and report nothing.
        outer_script = (add_frame(f"https://{GAME_HOST}/dedans", full=True) +
                        "setInterval(function () {"
                        " top.location = 'mailto:cadre@example.com'; report({name: 'tried'});"
                        "}, 300);")
        self.run_game(stays_page(add_frame(f"https://{FRAME_HOST}/cadre", full=True),
                                 hand_off=SENTINEL),
                      [((FRAME_HOST, "/cadre"), Response(body=frame_page(outer_script))),
                       ((GAME_HOST, "/dedans"), Response(body=inner))])
        # Two tries after the click: the first one's navigation was asked 300 ms before the
        # second one's report, and the page call comes after that.
        self.go_on_when(self.reported("tried", 2, host=FRAME_HOST))
        self.report("inner-ready")
        self.click_the_frame()
        self.assert_stayed()
        self.assert_only_the_sentinel_opened()

    def test_about_srcdoc_never_stays_the_window_document(self):
        # The engine makes the document before any hook, so the game page comes back: one way a
        # script asks for it per load of the game page. The fourth time within a minute the
        # failure page stands in, retried on request only; then a frame's own srcdoc still loads.
        attempts = ["location.href = 'about:srcdoc';", "location.replace('about:srcdoc');",
                    "window.open('about:srcdoc', '_self');",
                    "var a = document.createElement('a'); a.href = 'about:srcdoc';"
                    " document.body.appendChild(a); a.click();"]
        script = (f"var attempts = {json.dumps(attempts)};"
                  "var done = Number(sessionStorage.getItem('tries') || 0);"
                  "if (done < attempts.length) {"
                  " sessionStorage.setItem('tries', done + 1);"
                  " setTimeout(function () { eval(attempts[done]); }, 300);"
                  "} else {"
                  " var f = document.createElement('iframe'); f.srcdoc = '<p id=p>dedans</p>';"
                  " f.onload = function () { report({name: 'srcdoc-frame', text:"
                  "  f.contentDocument.getElementById('p').textContent}); };"
                  " document.body.appendChild(f); }")
        self.run_game(stays_page(script))
        self.go_on_when(self.reported("srcdoc-frame"))
        launcher = dict(host=GAME_HOST, bare_path="/launcher.php")
        self.assertEqual(len(self.server.wait_for_requests(len(attempts), **launcher)),
                         len(attempts))
        window = self.shown.wait_window(pid=self.client.pid)[0]
        self.wait_failure_page(self.shown, window, self.client, "srcdoc-fourth-time")
        self.shown.key(window, "Return")
        self.assertEqual(self.report("srcdoc-frame")["text"], "dedans")
        self.assert_stayed()
        self.assertEqual(len(self.server.requests(**launcher)), len(attempts) + 1,
                         "the game page came back after each attempt")

    def test_a_frame_of_another_origin_cannot_leave_the_window_on_a_local_document(self):
        # about:srcdoc is never the window's document; about:blank is allowed at the top, but
        # only the game page may ask for it.
        for target in ("about:srcdoc", "about:blank"):
            with self.subTest(target=target):
                self.server.reset()
                self.profile = self.new_profile()
                frame_script = button_frame(
                    f"report({{name: 'clicked'}}); top.location = {literal(target)};")
                self.run_game(stays_page(add_frame(f"https://{FRAME_HOST}/cadre", full=True)),
                              [((FRAME_HOST, "/cadre"),
                                Response(body=frame_page(frame_script)))])
                # The page goes on once it has come back.
                self.go_on_when(self.requested(GAME_HOST, "/launcher.php", 2))
                self.report("frame-ready", host=FRAME_HOST)
                self.click_the_frame()
                self.report("clicked", host=FRAME_HOST)
                self.assert_stayed()
                self.assertEqual(
                    len(self.server.requests(host=GAME_HOST, bare_path="/launcher.php")), 2,
                    "the game page came back once")
                self._stop_all()

    def test_a_refused_redirect_brings_the_game_page_back(self):
        # The engine refuses a redirect to data: or about: only once it has replaced the page.
        script = ("var targets = ['/vers-donnees', '/vers-vide'];"
                  "var done = Number(sessionStorage.getItem('tries') || 0);"
                  "if (done < targets.length) {"
                  " sessionStorage.setItem('tries', done + 1);"
                  " setTimeout(function () { location.href = targets[done]; }, 300); }")
        self.run_game(stays_page(script),
                      [((GAME_HOST, "/vers-donnees"), redirect("data:text/html,<p>remplace</p>")),
                       ((GAME_HOST, "/vers-vide"), redirect("about:blank"))])
        self.go_on_when(self.requested(GAME_HOST, "/launcher.php", 3))
        self.assert_stayed()
        self.assertTrue(self.server.requests(host=GAME_HOST, bare_path="/vers-vide"),
                        "the second redirect was asked for")
        self.assertEqual(len(self.server.requests(host=GAME_HOST, bare_path="/launcher.php")), 3)

    def assert_kept_page_comes_back(self, target):
        """A game page that the engine may keep (no "no-store") comes back with its state."""
        page = pages.page(onload_script=(
            "window.kept = 'oui';"
            "window.addEventListener('pageshow', function (e) {"
            " if (e.persisted) report({name: 'back', kept: String(window.kept)}); });"
            f"setTimeout(function () {{ location.href = {json.dumps(target)}; }}, 500);"))
        self.run_game(Response(body=page, headers={"Cache-Control": "private, max-age=0"}),
                      [((GAME_HOST, "/vers-donnees"), redirect("data:text/html,<p>remplace</p>"))])
        self.assertEqual(self.report("back")["kept"], "oui")
        self.assertEqual(len(self.server.requests(host=GAME_HOST, bare_path="/launcher.php")), 1)

    def test_a_refused_redirect_leaves_a_page_the_engine_keeps_as_it_was(self):
        self.assert_kept_page_comes_back("/vers-donnees")

    def test_about_srcdoc_at_the_top_leaves_a_page_the_engine_keeps_as_it_was(self):
        self.assert_kept_page_comes_back("about:srcdoc")

if __name__ == "__main__":
    harness.main()
