"""Snippets for test pages. A page reports what it saw with `report({...})`, which requests
/report?k=v&... on the page's own host; the test reads it with `server.wait_for_report(...)`."""

import html as _html

REPORT_JS = """
// Settled once the server answered (it has recorded the report then).
var reportsOnTheirWay = [];
function report(fields) {
  // From the origin, not the page's URL: fetch refuses URLs that carry user information.
  var url = location.protocol + '//' + location.host + '/report?' +
      new URLSearchParams(fields).toString();
  try {
    reportsOnTheirWay.push(fetch(url, {method: 'GET', cache: 'no-store', keepalive: true})
                               .catch(function () {}));
  } catch (e) {
    new Image().src = url;
  }
}
"""

# The marker as the page's own first script sees it.
MARKER_PROBE_JS = """
function markerState() {
  var root = document.documentElement;
  return {
    native: String(window.__TOLVA_NATIVE__),
    attr: root ? String(root.getAttribute('data-tolva-client')) : 'no-root',
    frame: window === window.top ? 'main' : 'sub',
    href: location.href
  };
}
"""

# outcome(name, start): runs start(), which may answer a promise or throw, and reports how the call
# ended: 'threw', 'resolved' or 'rejected', with the value or the error's text as `detail`.
OUTCOME_JS = """
function describe(value) {
  if (value instanceof Error) return 'Error: ' + value.message;
  return typeof value === 'string' ? value : JSON.stringify(value);
}
function outcome(name, start) {
  var promise;
  try { promise = start(); } catch (e) { report({name: name, outcome: 'threw', detail: describe(e)}); return; }
  return Promise.resolve(promise).then(function (value) {
    report({name: name, outcome: 'resolved', detail: describe(value)});
  }, function (error) {
    report({name: name, outcome: 'rejected', detail: describe(error)});
  });
}
var ipc = window.__OSTRELIA_IPC__;
function finish(code) {
  report({name: 'done'});
  // Reports still on their way would die with the client: it ends once the server has them.
  Promise.all(reportsOnTheirWay).then(function () {
    ipc(JSON.stringify({cmd: 'plugin:process|exit', args: {code: code}}));
  });
}
"""


def page(body="", head_script="", title="Page de test", onload_script=""):
    """An HTML page whose first script defines report() and markerState(), then runs
    `head_script`; `onload_script` runs at the window's load event."""
    load = f"window.addEventListener('load', function () {{ {onload_script} }});" \
        if onload_script else ""
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
            f"<title>{_html.escape(title)}</title>"
            f"<script>{REPORT_JS}{MARKER_PROBE_JS}{head_script}{load}</script>"
            "<style>html,body{margin:0;height:100%}</style>"
            f"</head><body>{body}</body></html>")


def full_window_link(href, target=None, text="lien"):
    """A link covering the whole viewport, so that a click anywhere in the window hits it."""
    target_attr = f' target="{_html.escape(target)}"' if target else ""
    return (f'<a id="link" href="{_html.escape(href)}"{target_attr} '
            'style="position:fixed;inset:0;display:block;background:#cde">'
            f"{_html.escape(text)}</a>")


def outcome_page(script, body=""):
    """A page with report() and outcome() that runs `script` once loaded."""
    return page(body=body, head_script=OUTCOME_JS, onload_script=script)
