"""Snippets for test pages. A page reports what it saw with `report({...})`, which requests
/report?k=v&... on the page's own host; the test reads it with `server.wait_for_report(...)`."""

import html as _html

REPORT_JS = """
function report(fields) {
  // From the origin, not the page's URL: fetch refuses URLs that carry user information.
  var url = location.protocol + '//' + location.host + '/report?' +
      new URLSearchParams(fields).toString();
  try {
    fetch(url, {method: 'GET', cache: 'no-store', keepalive: true});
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
