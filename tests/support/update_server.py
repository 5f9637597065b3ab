"""A loopback HTTPS server for the updater's tests.

Routes map a path to an answer:
    {"/latest.json": {"status": 200, "body": "...", "headers": {"X": "y"}},
     "/pkg.tar.gz":  {"status": 200, "body_file": "/tmp/pkg.tar.gz", "chunk": 4096},
     "/moved":       {"status": 302, "headers": {"Location": "/pkg.tar.gz"}}}
`chunk` sends the body in pieces of that size, each flushed on its own, with
no Content-Length unless `headers` gives one (the connection then closes); `hold` keeps the connection
open without an answer until the server stops; `gate` holds the answer until
the test opens the gate of that name; `echo` answers the request's path and
headers as JSON; `template` writes the server's own https://127.0.0.1:<port>
in place of "{origin}" in the body.

From the command line it prints "port N", "silent N" (a plain TCP listener
that accepts connections and never answers) and, with --stranger-cert and
--stranger-key, "stranger N" (the same routes behind a certificate no trusted
CA signed), then serves until its input closes:
    python3 update_server.py --cert server.pem --key server.key --routes routes.json
"""

from __future__ import annotations

import argparse
import contextlib
import json
import socket
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        server: UpdateServer = self.server.owner
        server.requests.append({"path": self.path, "headers": dict(self.headers)})
        route = server.routes.get(self.path.split("?")[0])
        if route is None:
            route = {"status": 404, "body": "not found"}
        if route.get("hold"):
            server.stopping.wait()
            return
        if "gate" in route:
            gate = server.gate(route["gate"])
            gate.wait()
            if server.stopping.is_set():
                return
        body = route.get("body", "")
        if route.get("echo"):
            body = json.dumps({"path": self.path, "headers": {k.lower(): v for k, v in self.headers.items()}})
        elif "body_file" in route:
            body = Path(route["body_file"]).read_bytes()
        if isinstance(body, str):
            body = body.encode()
        if route.get("template"):
            body = body.replace(b"{origin}", f"https://127.0.0.1:{server.port}".encode())
        headers = dict(route.get("headers", {}))
        chunk = route.get("chunk")
        self.send_response(route.get("status", 200))
        for name, value in headers.items():
            self.send_header(name, value)
        if chunk:
            # No length announced: the body ends when the connection closes.
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.flush()
            for start in range(0, len(body), chunk):
                self.wfile.write(body[start:start + chunk])
                self.wfile.flush()
            self.close_connection = True
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class _QuietServer(ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A client that gave up on an answer over its size limit is expected here.
        if isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            return
        super().handle_error(request, client_address)


class UpdateServer:
    """Serves `routes` over TLS on 127.0.0.1 (port 0: any free one) from a thread."""

    def __init__(self, cert: Path, key: Path, routes: dict | None = None, port: int = 0):
        self.routes = dict(routes or {})
        self.requests: list[dict] = []
        self.stopping = threading.Event()
        self.gates: dict[str, threading.Event] = {}
        self.httpd = _QuietServer(("127.0.0.1", port), _Handler)
        self.httpd.daemon_threads = True
        self.httpd.owner = self
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(str(cert), str(key))
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def gate(self, name: str) -> threading.Event:
        return self.gates.setdefault(name, threading.Event())

    def open_gate(self, name: str):
        self.gate(name).set()

    def requested(self, path: str) -> bool:
        return any(request["path"] == path for request in self.requests)

    def url(self, path: str) -> str:
        return f"https://127.0.0.1:{self.port}{path}"

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        self.stopping.set()
        for gate in list(self.gates.values()):
            gate.set()
        self.httpd.shutdown()
        self.httpd.server_close()


class SilentListener:
    """Accepts connections and never says a word, not even a TLS greeting."""

    def __init__(self, port: int = 0):
        self.socket = socket.create_server(("127.0.0.1", port))
        self.port = self.socket.getsockname()[1]
        self.accepted: list[socket.socket] = []
        self.thread = threading.Thread(target=self._accept, daemon=True)

    def _accept(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.accepted.append(connection)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        # Wakes the thread blocked in accept(); a bare close() would leave the port listening.
        with contextlib.suppress(OSError):
            self.socket.shutdown(socket.SHUT_RDWR)
        self.socket.close()
        self.thread.join(5)
        for connection in self.accepted:
            connection.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--routes", required=True)
    parser.add_argument("--stranger-cert")
    parser.add_argument("--stranger-key")
    options = parser.parse_args()
    routes = json.loads(Path(options.routes).read_text())
    with contextlib.ExitStack() as stack:
        server = stack.enter_context(UpdateServer(Path(options.cert), Path(options.key), routes))
        silent = stack.enter_context(SilentListener())
        print(f"port {server.port}", flush=True)
        print(f"silent {silent.port}", flush=True)
        if options.stranger_cert:
            stranger = stack.enter_context(
                UpdateServer(Path(options.stranger_cert), Path(options.stranger_key), routes))
            print(f"stranger {stranger.port}", flush=True)
        try:
            sys.stdin.read()  # serve until the test closes our input or kills us
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
