#!/usr/bin/env python3
"""Loopback HTTPS server of the usage-reporting tests.

Listens on 127.0.0.1 at a free port (written to <dir>/port) with the given certificate. Every
request is appended to <dir>/requests.log as one JSON line {"method", "path", "body", "at"}, "at"
being when it was received on the monotonic clock, in nanoseconds (the clock of C++'s steady_clock).
GET /tracking.cfg answers <dir>/tracking.cfg (404 when missing), once <dir>/cfghold is gone (at most
a minute).
A POST of a batch (a JSON array) answers by <dir>/mode: "ok" (200, default), "<status>" or
"<status>:<delay ms>", or "stall" (logs, then never answers); other POSTs are answered 200.
While <dir>/holdread exists (at most a minute), a POST's body is not read: <dir>/reading is made
once its headers have come, and the sender's body waits in the connection.
"""
import argparse
import base64
import json
import os
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--dir", required=True)
parser.add_argument("--cert", required=True)
parser.add_argument("--key", required=True)
args = parser.parse_args()
lock = threading.Lock()


def log(method, path, body):
    at = time.monotonic_ns()
    with lock:
        with open(os.path.join(args.dir, "requests.log"), "a") as f:
            f.write(json.dumps({"method": method, "path": path, "body": body, "at": at}) + "\n")
            f.flush()


def read_file(name):
    try:
        with open(os.path.join(args.dir, name)) as f:
            return f.read()
    except OSError:
        return None


def is_batch(body):
    prefix = "ip=1&data="
    if not body.startswith(prefix):
        return True
    try:
        return isinstance(json.loads(base64.b64decode(body[len(prefix):])), list)
    except ValueError:
        return True


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def answer(self, code, body=b""):
        self.send_response(code)
        if code != 204:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if code != 204:
            self.wfile.write(body)

    def do_GET(self):
        log("GET", self.path, "")
        deadline = time.monotonic() + 60
        while os.path.exists(os.path.join(args.dir, "cfghold")) and time.monotonic() < deadline:
            time.sleep(0.005)
        text = read_file("tracking.cfg") if self.path == "/tracking.cfg" else None
        if text is None:
            self.answer(404, b"missing")
        else:
            self.answer(200, text.encode())

    def do_POST(self):
        hold = os.path.join(args.dir, "holdread")
        if os.path.exists(hold):
            with open(os.path.join(args.dir, "reading"), "a"):
                pass
            deadline = time.monotonic() + 60
            while os.path.exists(hold) and time.monotonic() < deadline:
                time.sleep(0.005)
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode()
        log("POST", self.path, body)
        mode = (read_file("mode") or "ok").strip() if is_batch(body) else "ok"
        if mode == "stall":
            time.sleep(3600)
        elif mode == "ok":
            self.answer(200, b"1")
        else:
            code, _, delay = mode.partition(":")
            time.sleep(int(delay or "0") / 1000.0)
            self.answer(int(code), b"" if code == "204" else b"fault")


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes are expected


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(args.cert, args.key)
server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
port_file = os.path.join(args.dir, "port")
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
