#!/usr/bin/env python3
"""silent_name_server.py COMMAND [ARGS...]

Run inside new network and mount namespaces (unshare -rmn): brings loopback up, answers no
name lookup (a name server on 127.0.0.1 takes every question and never replies) and runs the
command there, exiting with its status.
"""
import fcntl
import os
import socket
import struct
import subprocess
import sys
import tempfile

SIOCSIFFLAGS = 0x8914
IFF_UP = 0x1

with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as control:
    fcntl.ioctl(control, SIOCSIFFLAGS, struct.pack("16sH", b"lo", IFF_UP))
server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
server.bind(("127.0.0.1", 53))
with tempfile.NamedTemporaryFile("w", suffix=".resolv.conf", delete=False) as conf:
    conf.write("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n")
try:
    subprocess.run(["mount", "--bind", conf.name, "/etc/resolv.conf"], check=True)
    sys.exit(subprocess.run(sys.argv[1:]).returncode)
finally:
    os.unlink(conf.name)
