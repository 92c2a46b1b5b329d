#!/usr/bin/env python3
"""name_service.py [--silent] [--hosts "ADDRESS NAME"]... COMMAND [ARGS...]

Run inside a new mount namespace (unshare -rm; with --silent also a new network namespace,
unshare -rmn): runs the command with the name service changed, and exits with its status.
  --silent  loopback up and a name server on 127.0.0.1 that takes every question and never
            replies
  --hosts   a line of /etc/hosts (after "127.0.0.1 localhost"); the file is left alone without one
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

args = sys.argv[1:]
silent = False
hosts = []
while args and args[0].startswith("--"):
    if args[0] == "--silent":
        silent = True
        args = args[1:]
    elif args[0] == "--hosts" and len(args) > 1:
        hosts.append(args[1])
        args = args[2:]
    else:
        sys.exit("name_service.py: unknown option " + args[0])

made = []


def bind_over(path, text):
    with tempfile.NamedTemporaryFile("w", suffix=".names", delete=False) as f:
        f.write(text)
    made.append(f.name)
    subprocess.run(["mount", "--bind", f.name, path], check=True)


try:
    if silent:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as control:
            fcntl.ioctl(control, SIOCSIFFLAGS, struct.pack("16sH", b"lo", IFF_UP))
        server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        server.bind(("127.0.0.1", 53))
        bind_over("/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n")
    if hosts:
        bind_over("/etc/hosts", "127.0.0.1 localhost\n" + "".join(line + "\n" for line in hosts))
    sys.exit(subprocess.run(args).returncode)
finally:
    for name in made:
        os.unlink(name)
