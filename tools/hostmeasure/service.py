#!/usr/bin/env python3
"""A stand-in for the maker's usage-reporting service, for measuring hosts in a network namespace.

Listens with TLS on --addr:--port (127.0.0.1:443, the port the bundles' built-in addresses use),
answers GET /tracking.cfg with a configuration that points the bundles at
https://<--track-host>/track, and answers every POST 200 "1". Each request is appended to
<--log> as one JSON line {"time", "method", "path", "bytes"}. Writes <--ready> once listening.
--mode: answer (at once), slow:MS (each answer after MS ms) or hang (takes the connection and the
request, then never answers).
"""
import argparse
import json
import os
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--cert", required=True)
parser.add_argument("--key", required=True)
parser.add_argument("--log", required=True)
parser.add_argument("--ready", required=True)
parser.add_argument("--addr", default="127.0.0.1")
parser.add_argument("--port", type=int, default=443)
parser.add_argument("--track-host", default="track.velmoraaudioworks.com")
parser.add_argument("--mode", default="answer")
args = parser.parse_args()
delay = None if args.mode == "hang" else float(args.mode.split(":")[1]) / 1000 if args.mode.startswith("slow:") else 0.0
lock = threading.Lock()
config = "TrackingServiceURL = https://%s/track\nVersion = 1\n" % args.track_host


def log(method, path, size):
    with lock:
        with open(args.log, "a") as f:
            f.write(json.dumps({"time": time.time(), "method": method, "path": path, "bytes": size}) + "\n")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def answer(self, code, body):
        if delay is None:
            threading.Event().wait()  # a daemon thread: ends with the service
        time.sleep(delay)
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        log("GET", self.path, 0)
        if self.path == "/tracking.cfg":
            self.answer(200, config.encode())
        else:
            self.answer(404, b"missing")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        log("POST", self.path, len(body))
        self.answer(200, b"1")


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # a client that gives up mid-handshake is no fault of the service


server = Server((args.addr, args.port), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(args.cert, args.key)
server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
with open(args.ready + ".tmp", "w") as f:
    f.write(str(os.getpid()))
os.rename(args.ready + ".tmp", args.ready)
server.serve_forever()
