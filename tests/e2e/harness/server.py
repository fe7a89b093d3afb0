"""The test web server: HTTPS on 127.0.0.1:443 and :8443, plain HTTP on :80, inside the sandbox.

Every test sets its own route table. A route is keyed by path (with or without its query) and,
optionally, by host (the Host header, without port); a host-specific route wins over a path-only
one, and a path with its query over the bare path. The value is a `Response` or a function of the
request record returning one. Unrouted paths get 404.

Every request is recorded (time, method, scheme, host, port, path, URL, a few headers, body), in
memory for the test and as JSON lines in the log file. A request to /report?k=v&... (any host, any
method; a POST body of the same form is merged) records a page report: a dict of its parameters plus
"host"; pages use it to say what they saw (see `pages.REPORT_JS`). Each accepted connection is
counted by port, before its handshake: a client that refuses the certificate shows only there.
"""

import http.server
import json
import os
import socket
import ssl
import threading
import time
import urllib.parse
from dataclasses import dataclass, field

from . import hosts


@dataclass
class Response:
    status: int = 200
    body: object = b""
    content_type: str = "text/html; charset=utf-8"
    headers: dict = field(default_factory=dict)
    delay: float = 0.0  # seconds to wait before answering (a slow page)
    drop: bool = False  # close the connection without an answer

    def payload(self):
        return self.body.encode() if isinstance(self.body, str) else bytes(self.body)


def html(body, **kwargs):
    return Response(body=body, **kwargs)


def redirect(location, status=302):
    return Response(status=status, headers={"Location": location}, body=b"")


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 60

    def setup(self):
        super().setup()
        self.server.owner.connected(self.server.server_address[1])
        if isinstance(self.connection, ssl.SSLSocket):
            self.connection.do_handshake()

    def log_message(self, *args):
        pass

    def do_GET(self):
        self._serve()

    def do_POST(self):
        self._serve()

    def do_HEAD(self):
        self._serve(head=True)

    def _serve(self, head=False):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        record = self.server.owner.record(self, body)
        response = self.server.owner.respond(record)
        if response.delay:
            time.sleep(response.delay)
        if response.drop:
            self.close_connection = True
            return
        payload = response.payload()
        self.send_response(response.status)
        self.send_header("Content-Type", response.content_type)
        self.send_header("Content-Length", str(len(payload)))
        if not any(name.lower() == "cache-control" for name in response.headers):
            self.send_header("Cache-Control", "no-store")
        for name, value in response.headers.items():
            for one in value if isinstance(value, (list, tuple)) else [value]:
                self.send_header(name, one)
        self.end_headers()
        if not head:
            self.wfile.write(payload)


class _Listener(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, owner, port, context):
        self.owner = owner
        self.scheme = "https" if context else "http"
        super().__init__((hosts.LOOPBACK, port), _Handler)
        if context:
            # The handshake happens in the request's thread (Handler.setup), not in accept().
            self.socket = context.wrap_socket(self.socket, server_side=True,
                                              do_handshake_on_connect=False)

    def handle_error(self, request, client_address):
        pass  # aborted handshakes and closed connections are the clients' business


class TestServer:
    def __init__(self, cert, key, log_path, https_ports=hosts.HTTPS_PORTS,
                 http_ports=hosts.HTTP_PORTS):
        self.log_path = log_path
        self._lock = threading.Condition()
        self._routes = {}
        self._requests = []
        self._reports = []
        self._connections = []
        self._log = open(log_path, "a", buffering=1)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self._context = context
        self._listeners = [_Listener(self, p, context) for p in https_ports]
        self._listeners += [_Listener(self, p, None) for p in http_ports]
        self._threads = []

    def start(self):
        for listener in self._listeners:
            thread = threading.Thread(target=listener.serve_forever, daemon=True)
            thread.start()
            self._threads.append(thread)
        return self

    def close(self):
        for listener in self._listeners:
            listener.shutdown()
            listener.server_close()
        self._log.close()

    # A server that is away, or another one on its port.

    def stop_port(self, port):
        """Stop listening on `port`: connections to it are refused until start_port()."""
        for listener in [l for l in self._listeners if l.server_address[1] == port]:
            listener.shutdown()
            listener.server_close()
            self._listeners.remove(listener)

    def restore_port(self, port):
        """The test certificate's listener on `port` again, whatever listened there."""
        self.stop_port(port)
        self.start_port(port)

    def start_port(self, port, cert=None, key=None):
        """Listen on `port` again, over HTTPS with the test certificate or with `cert`/`key`;
        nothing when it listens already."""
        if any(l.server_address[1] == port for l in self._listeners):
            return
        context = self._context
        if cert is not None:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(cert, key)
        deadline = time.monotonic() + 10
        while True:  # the stopped listener's socket may take a moment to go
            try:
                listener = _Listener(self, port, context)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        self._listeners.append(listener)
        thread = threading.Thread(target=listener.serve_forever, daemon=True)
        thread.start()
        self._threads.append(thread)

    # Routes.

    def reset(self, routes=None):
        """Forget routes, requests and reports: a fresh table for the next test."""
        with self._lock:
            self._routes = {}
            self._requests = []
            self._reports = []
            self._connections = []
        for key, value in (routes or {}).items():
            self.route(key, value)

    def route(self, key, response):
        """key: "/path", "/path?query", or (host, "/path..."); response: Response or function."""
        host, path = key if isinstance(key, tuple) else (None, key)
        with self._lock:
            self._routes[(host, path)] = response

    def respond(self, record):
        if record["bare_path"] == "/report":
            return Response(status=204, headers={"Access-Control-Allow-Origin": "*"})
        with self._lock:
            for key in ((record["host"], record["path"]), (record["host"], record["bare_path"]),
                        (None, record["path"]), (None, record["bare_path"])):
                if key in self._routes:
                    found = self._routes[key]
                    break
            else:
                return Response(status=404, body="not found", content_type="text/plain")
        return found(record) if callable(found) else found

    # Requests and reports.

    def record(self, handler, body):
        listener = handler.server
        host_header = handler.headers.get("Host", "")
        host = host_header.rsplit(":", 1)[0] if not host_header.endswith("]") else host_header
        port = listener.server_address[1]
        parts = urllib.parse.urlsplit(handler.path)
        bare = parts.path
        record = {
            "t": time.monotonic(),
            "method": handler.command,
            "scheme": listener.scheme,
            "host": host.lower(),
            "port": port,
            "path": handler.path,
            "bare_path": bare,
            "url": f"{listener.scheme}://{host_header}{handler.path}",
            "headers": {k.lower(): v for k, v in handler.headers.items()
                        if k.lower() in ("referer", "cookie", "user-agent", "authorization",
                                         "origin", "sec-fetch-dest", "sec-fetch-mode")},
            "body": body.decode("utf-8", "replace"),
        }
        report = None
        if bare == "/report":
            fields = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
            if body:
                fields.update(urllib.parse.parse_qs(record["body"], keep_blank_values=True))
            report = {k: v[-1] for k, v in fields.items()}
            report["host"] = record["host"]
        with self._lock:
            self._requests.append(record)
            if report is not None:
                self._reports.append(report)
            self._lock.notify_all()
        self._log.write(json.dumps({k: v for k, v in record.items() if k != "bare_path"}) + "\n")
        return record

    def connected(self, port):
        """A connection was accepted on `port`, before any handshake: a client that refuses the
        certificate shows here and nowhere else."""
        with self._lock:
            self._connections.append({"t": time.monotonic(), "port": port})
            self._lock.notify_all()

    def connections(self, **where):
        with self._lock:
            return [c for c in self._connections if _matches(c, where, None)]

    def wait_for_connections(self, count, timeout=20, **where):
        """At least `count` connections matching `where` (fewer if the time runs out)."""
        return self._wait_for_count(self._connections, count, timeout, where, None)

    def requests(self, match=None, **where):
        """Requests so far whose fields equal `where` (e.g. host=..., bare_path=...) and match()."""
        with self._lock:
            return [r for r in self._requests if _matches(r, where, match)]

    def reports(self, match=None, **where):
        with self._lock:
            return [r for r in self._reports if _matches(r, where, match)]

    def wait_for_request(self, timeout=20, match=None, **where):
        return self._wait(self._requests, timeout, where, match)

    def wait_for_report(self, timeout=20, match=None, **where):
        return self._wait(self._reports, timeout, where, match)

    def wait_for_reports(self, count, timeout=20, match=None, **where):
        """At least `count` reports matching `where` (fewer if the time runs out)."""
        return self._wait_for_count(self._reports, count, timeout, where, match)

    def wait_for_requests(self, count, timeout=20, match=None, **where):
        """At least `count` requests matching `where` (fewer if the time runs out)."""
        return self._wait_for_count(self._requests, count, timeout, where, match)

    def _wait_for_count(self, items, count, timeout, where, match):
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                found = [r for r in items if _matches(r, where, match)]
                left = deadline - time.monotonic()
                if len(found) >= count or left <= 0:
                    return found
                self._lock.wait(left)

    def _wait(self, items, timeout, where, match):
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for item in items:
                    if _matches(item, where, match):
                        return item
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._lock.wait(left)


def _matches(item, where, match):
    return all(item.get(k) == v for k, v in where.items()) and (match is None or match(item))


def port_is_free(port):
    with socket.socket() as probe:
        try:
            probe.bind((hosts.LOOPBACK, port))
            return True
        except OSError:
            return False


def start(ca, work):
    return TestServer(ca.server_cert, ca.server_key, os.path.join(work, "server-log.jsonl")).start()
