#!/usr/bin/env python3
"""Times real hosts quitting (and Ardour closing its session) with our VST 2 bundles against peers,
and our bundles' last instance closing, and a scan's cycles, in ztclosehost.

Not a test: a measurement for a person, run by tools/hostmeasure/hostmeasure (see README.md beside
it). Each case runs in a network namespace of its own with only loopback up (CASES below):
  never        the user never opted in to usage reporting
  nonet        opted in, no network (name lookup fails at once)
  lookup       opted in, the name server takes the question and never answers
  unreachable  opted in, the service's names lead nowhere (no route)
  refused      opted in, nothing listens at the service's address
  hanging      opted in, the service takes the connection and the request, and never answers
  slow         opted in, the service answers after 1.5 s
  local        opted in, the service answers
For the last five, /etc/hosts (bind-mounted in a private mount namespace) maps the service's host
names; service.py listens on 127.0.0.1:443 with a certificate from a throw-away authority trusted
through SSL_CERT_FILE. Each case gets a fresh HOME with the bundles installed for that user
(scripts/install), peers in a folder of symlinks, Ardour sessions made by ardour_setup.lua and an
Audacity configuration with its script pipe enabled.
"""
import argparse
import json
import os
import re
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SERVICE_HOSTS = ["config.velmoraaudioworks.com", "track.velmoraaudioworks.com"]
OURS = {"ardour": ["Mirel EQ", "Mirel Bus Comp"], "audacity": ["Mirel EQ", "Mirel Bus Comp"]}
PEERS = {"ardour": ["ZamCompX2"], "audacity": ["ZamEQ2", "ZamCompX2"]}
PEER_FILES = ["ZamCompX2-vst.so", "ZamEQ2-vst.so"]
OUR_BUNDLES = ["MirelEQ.vst", "MirelBusComp.vst"]
# Each case: opted in or not, where /etc/hosts sends the service's names (None: left alone),
# the stand-in service's mode (None: none listens) and whether the name server hangs.
CASES = {
    "never": {"opted": False, "address": None, "service": None},
    "nonet": {"opted": True, "address": None, "service": None},
    "lookup": {"opted": True, "address": None, "service": None, "dns_hangs": True},
    "unreachable": {"opted": True, "address": "192.0.2.1", "service": None},
    "refused": {"opted": True, "address": "127.0.0.1", "service": None},
    "hanging": {"opted": True, "address": "127.0.0.1", "service": "hang"},
    "slow": {"opted": True, "address": "127.0.0.1", "service": "slow:1500"},
    "local": {"opted": True, "address": "127.0.0.1", "service": "answer"},
}
# What is measured in each case: host -> plug-in sets.
PLAN = {
    "never": {"ardour": ["ours"], "audacity": ["ours"], "closehost": ["ours"]},
    "nonet": {"ardour": ["ours", "peer", "none"], "audacity": ["ours", "peer"], "closehost": ["ours"]},
    "lookup": {"ardour": ["ours", "peer"], "audacity": ["ours", "peer"], "closehost": ["ours"]},
    "local": {"ardour": ["ours", "peer"], "audacity": ["ours", "peer"], "closehost": ["ours"]},
}
for _case in ("unreachable", "refused", "hanging", "slow"):
    PLAN[_case] = {"closehost": ["ours"]}
# ztclosehost: the moments after opening at which the last instance closes, and a scan's cycles.
CLOSE_MOMENTS_MS = [100, 500, 1000, 3000]
SCAN_CYCLES = 50
HOST_TIMEOUT = 90
PIPE_TIMEOUT = 30


def now():
    return time.monotonic()


def log(*a):
    print(*a, file=sys.stderr, flush=True)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def plugin_names(host, kind):
    return {"ours": OURS[host], "peer": PEERS[host], "none": []}[kind]


# ---------------------------------------------------------------------------------------------
# The outer part: certificates, one namespace per case, the table.

def make_certificates(folder):
    os.makedirs(folder, exist_ok=True)
    def run(*args):
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=hostmeasure CA",
        "-keyout", f"{folder}/ca.key", "-out", f"{folder}/ca.pem",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + SERVICE_HOSTS[0],
        "-keyout", f"{folder}/service.key", "-out", f"{folder}/service.csr")
    write(f"{folder}/ext.cnf", "subjectAltName=" + ",".join("DNS:" + h for h in SERVICE_HOSTS) +
          "\nextendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", f"{folder}/service.csr", "-CA", f"{folder}/ca.pem", "-CAkey", f"{folder}/ca.key",
        "-CAcreateserial", "-days", "2", "-extfile", f"{folder}/ext.cnf", "-out", f"{folder}/service.pem")


def summarise(values):
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values), "n": len(values)}


def fmt(s):
    if not s:
        return "-"
    return "%.2f (%.2f-%.2f)" % (s["median"], s["min"], s["max"])


def outer(args):
    build = os.path.abspath(args.build)
    for b in OUR_BUNDLES:
        if not os.path.isdir(os.path.join(build, "bundles", b)):
            sys.exit(f"hostmeasure: {build}/bundles/{b} is missing (a Release build is needed)")
    out = os.path.abspath(args.out)
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(out)
    make_certificates(os.path.join(out, "certs"))
    results = {}
    started = now()
    for case in args.cases.split(","):
        log(f"== case {case}")
        if case not in CASES:
            sys.exit(f"hostmeasure: no case {case} (cases: {', '.join(CASES)})")
        cmd = ["unshare", "--net", "--mount", "--fork", "--", sys.executable, os.path.abspath(__file__),
               "--worker", case, "--build", build, "--out", out, "--runs", str(args.runs),
               "--close-runs", str(args.close_runs), "--hosts", args.hosts]
        rc = subprocess.run(cmd).returncode
        path = os.path.join(out, case, "results.json")
        if rc != 0 or not os.path.exists(path):
            log(f"hostmeasure: case {case} failed (exit {rc}); see {out}/{case}")
            results[case] = {"failed": True}
            continue
        with open(path) as f:
            results[case] = json.load(f)
    total = now() - started
    table = render(results, args, total)
    write(os.path.join(out, "results.json"), json.dumps(results, indent=1))
    write(os.path.join(out, "table.md"), table)
    print(table)
    return 0 if all(not r.get("failed") for r in results.values()) else 1


def render(results, args, total):
    lines = [f"Build: {os.path.abspath(args.build)}  runs: {args.runs} (close: {args.close_runs})  "
             f"whole measurement: {total:.0f} s", "",
             "Seconds, median (min-max). quit = from the quit command to the end of the process; "
             "whole = from start to end of the process; close = Ardour's close_session().", "",
             "| host | case | plug-ins | quit | whole run | close | notes |", "|---|---|---|---|---|---|---|"]
    for case, r in results.items():
        if r.get("failed"):
            lines.append(f"| - | {case} | - | failed | | | |")
            continue
        for host in ("ardour", "audacity"):
            for kind in ("ours", "peer", "none"):
                m = r.get(host, {}).get(kind)
                if not m:
                    continue
                names = ", ".join(plugin_names(host, kind)) or "no plug-in"
                lines.append(f"| {host} | {case} | {names} | {fmt(m.get('quit'))} | {fmt(m.get('whole'))} | "
                             f"{fmt(m.get('close'))} | {m.get('notes', '')} |")
    lines += ["", "Ours against the peer (difference of medians, s; the aim is within 0.3 s):", ""]
    for case, r in results.items():
        for host in ("ardour", "audacity"):
            h = r.get(host, {})
            if "ours" in h and "peer" in h:
                for metric in ("quit", "close"):
                    a, b = h["ours"].get(metric), h["peer"].get(metric)
                    if a and b:
                        d = a["median"] - b["median"]
                        lines.append(f"- {host} {case} {metric}: {d:+.2f} s "
                                     f"({'within' if d <= 0.3 else 'NOT within'} 0.3 s)")
    base = results.get("never", {})
    if not base.get("failed"):
        lines += ["", "Ours opted in against ours never opted in (difference of medians, s):", ""]
        for case, r in results.items():
            if case == "never" or r.get("failed"):
                continue
            for host in ("ardour", "audacity"):
                a, b = r.get(host, {}).get("ours", {}), base.get(host, {}).get("ours", {})
                for metric in ("quit", "close"):
                    if a.get(metric) and b.get(metric):
                        lines.append(f"- {host} {case} {metric}: {a[metric]['median'] - b[metric]['median']:+.2f} s")
    lines += render_closes(results)
    lines += ["", "Ardour's scanner (ardour-vst-scanner), s per module:", ""]
    for case, r in results.items():
        if "scan_s" in r.get("ardour", {}):
            lines.append(f"- {case}: " + ", ".join(f"{k} {v:.2f}" for k, v in r["ardour"]["scan_s"].items()))
    lines += ["", "Reporting side: events left in the offline caches after each case; requests the local service took.", ""]
    for case, r in results.items():
        if "reporting" in r:
            lines.append(f"- {case}: {r['reporting']}")
    failures = [f"- {case}: {f}" for case, r in results.items() for f in r.get("failures", [])]
    if failures:
        lines += ["", "Host starts tried again or given up (not counted as figures):", ""] + failures
    return "\n".join(lines) + "\n"


def render_closes(results):
    """ztclosehost: the close of the last instance at each moment and a scan's cycle, ms, median
    (max), and each against never opted in."""
    rows = [(case, b, r["closehost"][b]) for case, r in results.items() if not r.get("failed")
            for b in OUR_BUNDLES if b in r.get("closehost", {})]
    if not rows:
        return []
    moments = [f"close at {m / 1000:g} s" for m in CLOSE_MOMENTS_MS]
    lines = ["", f"ztclosehost, ms, median (max): effClose and dlclose of the last instance at moments after "
                 f"opening; a scan of {SCAN_CYCLES} cycles (dlopen, open, close, dlclose) in one process, "
                 "its whole time per cycle and its median close.", "",
             "| case | bundle | " + " | ".join(moments) + " | scan per cycle | scan close |",
             "|---|---|" + "---|" * (len(moments) + 2)]
    cell = lambda s: "-" if not s else "%.0f (%.0f)" % (s["median"] * 1000, s["max"] * 1000)
    for case, b, m in rows:
        lines.append(f"| {case} | {b} | " + " | ".join(cell(m.get(str(ms))) for ms in CLOSE_MOMENTS_MS) +
                     f" | {cell(m.get('scan_cycle'))} | {cell(m.get('scan_close'))} |")
    base = results.get("never", {}).get("closehost", {})
    if base:
        lines += ["", "ztclosehost opted in against never opted in (difference of medians, ms; the aim is "
                      "within 300 ms a close and a scan's cycle):", ""]
        for case, b, m in rows:
            if case == "never" or b not in base:
                continue
            diffs = [(k, m[k]["median"] - base[b][k]["median"]) for k in [str(x) for x in CLOSE_MOMENTS_MS] +
                     ["scan_cycle"] if m.get(k) and base[b].get(k)]
            worst = max(d for _, d in diffs) if diffs else None
            text = ", ".join(f"{'scan' if k == 'scan_cycle' else k + ' ms'} {d * 1000:+.0f}" for k, d in diffs)
            verdict = "" if worst is None else f" ({'within' if worst <= 0.3 else 'NOT within'} 300 ms)"
            lines.append(f"- {case} {b}: {text}{verdict}")
    return lines


# ---------------------------------------------------------------------------------------------
# The worker: one case, inside its own network and mount namespaces.

class Case:
    def __init__(self, args):
        self.name = args.worker
        self.spec = CASES[self.name]
        self.build = args.build
        self.dir = os.path.join(args.out, self.name)
        self.home = os.path.join(self.dir, "home")
        self.peers = os.path.join(self.dir, "peers")
        self.runs = args.runs
        self.close_runs = args.close_runs
        self.hosts = args.hosts.split(",")
        self.certs = os.path.join(args.out, "certs")
        self.children = []
        self.loads = {}  # ztclosehost's loads of each bundle, each a start and an end event
        self.failures = []
        self.display = None

    # -- the environment a user's host sees
    def env(self, extra=None):
        e = {"HOME": self.home, "PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8",
             "LXVST_PATH": f"{self.home}/.vst:{self.peers}", "VST_PATH": f"{self.home}/.vst:{self.peers}",
             "LV2_PATH": "/nonexistent", "LADSPA_PATH": "/nonexistent", "DISPLAY": self.display or ""}
        if self.spec["address"]:
            e["SSL_CERT_FILE"] = os.path.join(self.certs, "ca.pem")
        e.update(extra or {})
        return e

    def setup(self):
        os.makedirs(self.home)
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        r = subprocess.run(["bash", os.path.join(ROOT, "scripts/install"), self.build],
                           env={"HOME": self.home, "PATH": os.environ["PATH"]}, capture_output=True, text=True)
        if r.returncode != 0:
            raise SystemExit("install failed: " + r.stderr)
        os.makedirs(self.peers)
        for p in PEER_FILES:
            os.symlink(os.path.join("/usr/lib/vst", p), os.path.join(self.peers, p))
        if self.spec["opted"]:
            write(os.path.join(self.home, ".config/com.velmoraaudioworks.Shared.plist"),
                  '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
                  "<key>uret-allow-transfer</key><integer>1</integer></dict></plist>\n")
        if self.spec.get("dns_hangs"):
            # A name server on loopback that takes every question and never answers.
            self.dns = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            self.dns.bind(("127.0.0.1", 53))
            write(os.path.join(self.dir, "resolv.conf"), "nameserver 127.0.0.1\n")
            subprocess.run(["mount", "--bind", os.path.join(self.dir, "resolv.conf"), "/etc/resolv.conf"], check=True)
        if self.spec["address"]:
            address = self.spec["address"]
            hosts = "127.0.0.1 localhost\n::1 localhost\n" + "".join(f"{address} {h}\n" for h in SERVICE_HOSTS)
            write(os.path.join(self.dir, "hosts"), hosts)
            subprocess.run(["mount", "--bind", os.path.join(self.dir, "hosts"), "/etc/hosts"], check=True)
        if self.spec["service"]:
            ready = os.path.join(self.dir, "service.ready")
            svc = subprocess.Popen([sys.executable, os.path.join(HERE, "service.py"),
                                    "--cert", os.path.join(self.certs, "service.pem"),
                                    "--key", os.path.join(self.certs, "service.key"), "--mode", self.spec["service"],
                                    "--log", os.path.join(self.dir, "service.log"), "--ready", ready])
            self.children.append(svc)
            deadline = now() + 10
            while not os.path.exists(ready) and now() < deadline:
                time.sleep(0.05)
            if not os.path.exists(ready):
                raise SystemExit("the local service did not start")
            # The certificate, the name and the port as the bundles will see them.
            r = subprocess.run(["curl", "-sS", "-m", "3", "--cacert", os.path.join(self.certs, "ca.pem"),
                                f"https://{SERVICE_HOSTS[0]}/tracking.cfg"], capture_output=True, text=True)
            log(f"service check: {r.stdout.strip()!r} {r.stderr.strip()}")
        if "audacity" in self.hosts and "audacity" in PLAN[self.name]:
            rfd, wfd = os.pipe()
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                    pass_fds=(wfd,), stdout=subprocess.DEVNULL,
                                    stderr=open(os.path.join(self.dir, "logs", "xvfb.log"), "w"))
            os.close(wfd)
            self.children.append(xvfb)
            # Xvfb writes the number, then a newline, and ends if the pipe is closed in between.
            number = b""
            while not number.endswith(b"\n"):
                chunk = os.read(rfd, 64)
                if not chunk:
                    raise SystemExit("Xvfb did not start")
                number += chunk
            os.close(rfd)
            self.display = ":" + number.decode().strip()

    def cleanup(self):
        for c in reversed(self.children):
            if c.poll() is None:
                c.terminate()
                try:
                    c.wait(5)
                except subprocess.TimeoutExpired:
                    c.kill()

    # -- running a host and timing its end
    def spawn(self, argv, extra_env=None, log_name=None):
        out = open(os.path.join(self.dir, "logs", log_name), "w") if log_name else subprocess.DEVNULL
        return subprocess.Popen(argv, env=self.env(extra_env), stdout=subprocess.PIPE, stderr=out, text=True,
                                start_new_session=True)

    @staticmethod
    def finish(p, timeout=HOST_TIMEOUT):
        try:
            p.wait(timeout)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
            return False
        return True

    # -- Ardour
    def ardour_scan(self):
        """Indexes every VST 2 module as Ardour's own scanner does; the time of each is kept."""
        times = {}
        # Ardour takes a cache entry older than its module for stale, and the scanner's entries
        # carry whole seconds: a module installed in the same second would never be listed.
        time.sleep(1.1)
        mods = [os.path.join(self.peers, p) for p in PEER_FILES]
        for b in OUR_BUNDLES:
            mods.append(os.path.join(self.home, ".vst", b, "Contents/x86_64-linux", b.replace(".vst", ".so")))
        for m in mods:
            t = now()
            r = subprocess.run(["/usr/lib/ardour7/ardour-vst-scanner", "-q", m], capture_output=True, text=True,
                               env=self.env({"LD_LIBRARY_PATH": "/usr/lib/ardour7"}), timeout=HOST_TIMEOUT)
            times[os.path.basename(m)] = round(now() - t, 3)
            if r.returncode != 0:
                log(f"scanner {m}: {r.returncode} {r.stderr[-500:]}")
        return times

    def ardour_session(self, kind):
        sdir = os.path.join(self.dir, "sessions", kind)
        env = {"HM_SESSION_DIR": sdir, "HM_SESSION_NAME": kind, "HM_PLUGINS": ",".join(plugin_names("ardour", kind))}
        p = self.spawn(["ardour7-lua", os.path.join(HERE, "ardour_setup.lua")], env, f"ardour-setup-{kind}.log")
        text, _ = p.communicate(timeout=HOST_TIMEOUT)
        m = re.search(r"HM plugins (\d+)", text)
        if p.returncode != 0 or not m or int(m.group(1)) != len(plugin_names("ardour", kind)):
            raise SystemExit(f"ardour session {kind} not made: {text[-1000:]}")
        return sdir

    def ardour_run(self, sdir, kind, mode, i):
        env = {"HM_SESSION_DIR": sdir, "HM_SESSION_NAME": kind, "HM_MODE": mode}
        start = now()
        p = self.spawn(["ardour7-lua", os.path.join(HERE, "ardour_run.lua")], env, f"ardour-{kind}-{mode}-{i}.log")
        marks, loaded = {}, -1
        for line in p.stdout:
            m = re.match(r"HM (\S+) (\d+)", line)
            if m and m.group(1) == "plugins":
                loaded = int(m.group(2))
            elif m:
                marks[m.group(1)] = int(m.group(2)) / 1e6
        ok = self.finish(p)
        end = now()
        if not ok or "quit" not in marks or p.returncode != 0:
            log(f"ardour {kind} {mode} run {i}: ok={ok} rc={p.returncode} marks={marks}")
            return None
        if loaded != len(plugin_names("ardour", kind)):
            log(f"ardour {kind}: {loaded} plug-ins loaded of {len(plugin_names('ardour', kind))}")
            return None
        r = {"quit": end - marks["quit"], "whole": end - start}
        if mode == "close":
            r = {"close": marks["close-end"] - marks["close-begin"], "quit_after_close": end - marks["quit"]}
        return r

    def measure_ardour(self, kinds):
        res = {"scan_s": self.ardour_scan()}
        for kind in kinds:
            sdir = self.ardour_session(kind)
            quit, whole, close = [], [], []
            for i in range(self.runs):
                r = self.ardour_run(sdir, kind, "quit", i)
                if r:
                    quit.append(r["quit"])
                    whole.append(r["whole"])
            for i in range(self.close_runs if kind != "none" else 0):
                r = self.ardour_run(sdir, kind, "close", i)
                if r:
                    close.append(r["close"])
            res[kind] = {"quit": summarise(quit), "whole": summarise(whole), "close": summarise(close),
                         "raw": {"quit": quit, "whole": whole, "close": close},
                         "notes": f"{len(quit)}/{self.runs} quit" +
                                  (f", {len(close)}/{self.close_runs} close runs" if kind != "none" else " runs")}
            log(f"ardour {self.name} {kind}: quit {fmt(res[kind]['quit'])} close {fmt(res[kind]['close'])}")
        return res

    # -- Audacity
    def audacity_config(self):
        cfg = os.path.join(self.home, ".config/audacity/audacity.cfg")
        mod = "/usr/lib/audacity/modules/mod-script-pipe.so"
        stamp = time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(os.stat(mod).st_mtime))
        write(cfg, "PrefsVersion=1.1.1r1\n[GUI]\nShowSplashScreen=0\n[Version]\nMajor=3\nMinor=2\nMicro=4\n"
                   f"[Directories]\nTempDir={self.home}/audacity-tmp\n[Module]\nmod-script-pipe=1\n"
                   f"[ModulePath]\nmod-script-pipe={mod}\n[ModuleDateTime]\nmod-script-pipe={stamp}\n")

    def audacity_start(self, log_name):
        for name in ("to", "from"):
            path = f"/tmp/audacity_script_pipe.{name}.{os.getuid()}"
            if os.path.exists(path):
                os.unlink(path)
        shutil.rmtree(os.path.join(self.home, "audacity-tmp"), ignore_errors=True)
        start = now()
        p = self.spawn(["audacity"], None, log_name)
        threading.Thread(target=p.stdout.read, daemon=True).start()
        pipe = AudacityPipe(p)
        return p, pipe, start

    def audacity_disable_others(self):
        """Leaves the LADSPA and LV2 effects disabled, so that a peer's name means its VST 2
        version; the built-in effects and generators stay."""
        path = os.path.join(self.home, ".config/audacity/pluginregistry.cfg")
        with open(path) as f:
            text = f.read()
        sections, out = [[]], []
        for line in text.splitlines():
            if line.startswith("["):
                sections.append([])
            sections[-1].append(line)
        for sec in sections:
            if sec and sec[0].startswith("[pluginregistry/Effect/") and \
                    any(l in ("EffectFamily=LADSPA", "EffectFamily=LV2") for l in sec):
                sec = ["Enabled=0" if l.startswith("Enabled=") else l for l in sec]
            out += sec
        write(path, "\n".join(out) + "\n")

    def audacity_setup(self):
        """First start: Audacity finds the plug-ins and tells the effects' command names."""
        self.audacity_config()
        self.attempts("audacity setup", lambda n: self.audacity_command_names(f"audacity-setup-{n}.log"))
        self.audacity_disable_others()
        # The first start after the change reads the plug-in registry anew: not a measured one.
        info = self.attempts("audacity setup", lambda n: self.audacity_command_names(f"audacity-setup-b{n}.log"))
        body = "\n".join(l for l in info if not l.startswith("BatchCommand"))
        ids = {}
        for c in json.loads(body):
            ids.setdefault(c.get("name"), c.get("id"))
        return ids

    def audacity_command_names(self, log_name):
        p, pipe, _ = self.audacity_start(log_name)
        try:
            info = pipe.command("GetInfo: Type=Commands Format=JSON")
            pipe.exit_and_wait()
            return info
        finally:
            self.end(p)

    @staticmethod
    def end(p):
        if p.poll() is None:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()

    def attempts(self, what, action, tries=3):
        """Audacity now and then ends at start-up or never opens its script pipe: such a start is
        tried again (and said), it is not a figure."""
        for n in range(1, tries + 1):
            try:
                return action(n)
            except (SystemExit, OSError) as e:
                log(f"{what}: attempt {n} failed: {e}")
                self.failures.append(f"{what}: {e}")
        raise SystemExit(f"{what}: {tries} attempts failed")

    def audacity_run(self, kind, ids, i):
        return self.attempts(f"audacity {kind} run {i}", lambda n: self.audacity_run_once(kind, ids, i, n))

    def audacity_run_once(self, kind, ids, i, attempt):
        p, pipe, start = self.audacity_start(f"audacity-{kind}-{i}-{attempt}.log")
        try:
            return self.audacity_drive(p, pipe, start, kind, ids, f"{i}-{attempt}")
        finally:
            self.end(p)

    def audacity_drive(self, p, pipe, start, kind, ids, i):
        names = plugin_names("audacity", kind)
        for c in ["NewMonoTrack:", "Select: Start=0 End=2 Mode=Set", "Tone: Frequency=440 Amplitude=0.5"] + \
                [ids[n] + ":" for n in names]:
            r = pipe.command(c)
            if r is None:
                raise SystemExit(f"no answer to {c} (exit status {p.poll()})")
            if not r[-1].endswith("OK"):
                log(f"audacity {kind}: {c} answered {r}")
        maps = open(f"/proc/{p.pid}/maps").read()
        loaded = sum(1 for n in names if re.sub(" ", "", n).lower() in maps.lower().replace("-vst", ""))
        project = os.path.join(self.dir, "projects", f"{kind}-{i}.aup3")
        os.makedirs(os.path.dirname(project), exist_ok=True)
        if os.path.exists(project):
            os.unlink(project)
        pipe.command(f"SaveProject2: Filename={project}")
        t = now()
        ok = pipe.exit_and_wait()
        end = now()
        if not ok or loaded != len(names):
            log(f"audacity {kind} run {i}: ok={ok} loaded {loaded}/{len(names)}")
            return None
        return {"quit": end - t, "whole": end - start}

    def measure_audacity(self, kinds):
        ids = self.audacity_setup()
        res = {}
        for kind in kinds:
            for n in plugin_names("audacity", kind):
                if n not in ids:
                    raise SystemExit(f"audacity has no command for {n}")
            quit, whole = [], []
            for i in range(self.runs):
                r = self.audacity_run(kind, ids, i)
                if r:
                    quit.append(r["quit"])
                    whole.append(r["whole"])
            res[kind] = {"quit": summarise(quit), "whole": summarise(whole), "raw": {"quit": quit, "whole": whole},
                         "notes": f"{len(quit)}/{self.runs} runs"}
            log(f"audacity {self.name} {kind}: quit {fmt(res[kind]['quit'])}")
        return res

    # -- ztclosehost: a close at moments after opening, and a scan
    def closehost(self, bundle, *args):
        """The host's report: each cycle's close and unload (s), and the whole run (s); None on a failure."""
        exe = os.path.join(self.build, "tools", "ztclosehost")
        self.loads[bundle] = self.loads.get(bundle, 0)
        p = self.spawn([exe, *args, os.path.join(self.home, ".vst", bundle)], None,
                       f"closehost-{bundle}-{'-'.join(args)}-{self.loads[bundle]}.log")
        text, _ = p.communicate(timeout=HOST_TIMEOUT + SCAN_CYCLES * 5)
        cycles = [(int(m.group(1)) + int(m.group(2))) / 1e6
                  for m in re.finditer(r"^cycle \d+ close (\d+) unload (\d+)(?: mapped \d)?$", text, re.M)]
        total = re.search(r"^total (\d+)$", text, re.M)
        self.loads[bundle] += len(cycles)
        if p.returncode != 0 or not cycles or not total:
            log(f"ztclosehost {bundle} {args}: exit {p.returncode}: {text[-500:]}")
            return None
        return {"closes": cycles, "total": int(total.group(1)) / 1e6}

    def measure_closehost(self, kinds):
        if not os.access(os.path.join(self.build, "tools", "ztclosehost"), os.X_OK):
            raise SystemExit("the build has no tools/ztclosehost")
        res = {}
        for b in OUR_BUNDLES:
            m, raw = {}, {}
            for moment in CLOSE_MOMENTS_MS:
                closes = []
                for _ in range(self.close_runs):
                    r = self.closehost(b, "--close-after", str(moment))
                    if r:
                        closes += r["closes"]
                m[str(moment)], raw[str(moment)] = summarise(closes), closes
            per_cycle, scan_closes = [], []
            for _ in range(max(1, self.close_runs // 3)):
                r = self.closehost(b, "--cycles", str(SCAN_CYCLES))
                if r and len(r["closes"]) == SCAN_CYCLES:
                    per_cycle.append(r["total"] / SCAN_CYCLES)
                    scan_closes += r["closes"]
            m["scan_cycle"], m["scan_close"] = summarise(per_cycle), summarise(scan_closes)
            raw["scan_cycle"] = per_cycle
            m["raw"] = raw
            res[b] = m
            log(f"closehost {self.name} {b}: " + ", ".join(f"{k} {fmt(v)}" for k, v in m.items() if k != "raw"))
        return res

    def reporting(self):
        """The events each product keeps in its offline cache, and what the local service took."""
        parts = []
        share = os.path.join(self.home, ".local/share")
        for d in sorted(os.listdir(share)) if os.path.isdir(share) else []:
            f = os.path.join(share, d, "UserData.json")
            if os.path.exists(f):
                try:
                    events = [e.get("event") for e in json.load(open(f))]
                except (ValueError, OSError):
                    events = ["<unreadable>"]
                counts = {}
                for e in events:
                    counts[e] = counts.get(e, 0) + 1
                parts.append(f"{d}: {counts}")
        svc = os.path.join(self.dir, "service.log")
        if os.path.exists(svc):
            reqs = [json.loads(l) for l in open(svc)]
            kinds = {}
            for r in reqs:
                k = r["method"] + " " + r["path"]
                kinds[k] = kinds.get(k, 0) + 1
            parts.append(f"service took {kinds}")
        if self.loads:
            parts.append("ztclosehost loads " + ", ".join(f"{b} {n}" for b, n in self.loads.items()))
        return "; ".join(parts) or "no offline cache"


class AudacityPipe:
    """mod-script-pipe. Audacity opens the reply pipe for writing before the command pipe, and a
    command that arrives before its first project window is up gets no answer: the first one is
    repeated until answered."""

    def __init__(self, proc):
        self.proc = proc
        uid = os.getuid()
        self.to_path = f"/tmp/audacity_script_pipe.to.{uid}"
        self.from_path = f"/tmp/audacity_script_pipe.from.{uid}"
        # A start that has not answered in this time never does (seen rarely, under Xvfb).
        deadline = now() + PIPE_TIMEOUT
        while not (os.path.exists(self.to_path) and os.path.exists(self.from_path)):
            if now() > deadline or proc.poll() is not None:
                raise SystemExit(f"audacity made no script pipe (exit status {proc.poll()})")
            time.sleep(0.05)
        self.reply = None
        opener = threading.Thread(target=self._open_reply, daemon=True)
        opener.start()
        self.to = None
        while self.to is None:
            try:
                self.to = os.open(self.to_path, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:  # no reader yet
                if now() > deadline or proc.poll() is not None:
                    raise SystemExit(f"audacity does not read its script pipe (exit status {proc.poll()})")
                time.sleep(0.05)
        os.set_blocking(self.to, True)
        opener.join(PIPE_TIMEOUT)
        if self.reply is None:
            raise SystemExit("audacity does not open its answer pipe")
        self.buffer = b""
        while True:
            if now() > deadline or proc.poll() is not None:
                raise SystemExit(f"audacity does not answer on its script pipe (exit status {proc.poll()})")
            if self.command("Help: Command=Help", timeout=2.0) is not None:
                break
        # The answer of a repeated command that was only slow comes late: it is dropped.
        while self._line(now() + 0.5) is not None:
            pass
        self.buffer = b""

    def _open_reply(self):
        self.reply = os.open(self.from_path, os.O_RDONLY)

    def _line(self, until):
        while b"\n" not in self.buffer:
            left = until - now()
            if left <= 0 or not select.select([self.reply], [], [], left)[0]:
                return None
            chunk = os.read(self.reply, 65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode(errors="replace")

    def command(self, text, timeout=HOST_TIMEOUT):
        """The answer's lines, the last one "BatchCommand finished: ..."; None when none came."""
        os.write(self.to, (text + "\n").encode())
        until = now() + timeout
        lines = []
        while True:
            line = self._line(until)
            if line is None:
                return None
            if line == "" and lines and lines[-1].startswith("BatchCommand finished"):
                return lines
            if line == "" and not self.buffer and not lines:
                continue
            lines.append(line)

    def exit_and_wait(self):
        """Sends Exit and waits for the process to end; the answer is not waited for."""
        os.write(self.to, b"Exit:\n")
        ok = Case.finish(self.proc)
        for fd in (self.to, self.reply):
            try:
                os.close(fd)
            except OSError:
                pass
        return ok


def worker(args):
    case = Case(args)
    os.makedirs(os.path.join(case.dir, "logs"), exist_ok=True)
    result = {}
    try:
        case.setup()
        plan = PLAN[case.name]
        for host, measure in (("ardour", case.measure_ardour), ("audacity", case.measure_audacity),
                              ("closehost", case.measure_closehost)):
            if host in case.hosts and host in plan:
                try:
                    result[host] = measure(plan[host])
                except (SystemExit, OSError, subprocess.SubprocessError, ValueError) as e:
                    log(f"{host} {case.name}: {e}")
                    case.failures.append(f"{host}: {e}")
        result["reporting"] = case.reporting()
        result["failures"] = case.failures
    finally:
        case.cleanup()
    write(os.path.join(case.dir, "results.json"), json.dumps(result, indent=1))
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--out", default=None)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--close-runs", type=int, default=3)
    ap.add_argument("--cases", default=",".join(CASES))
    ap.add_argument("--hosts", default="ardour,audacity,closehost")
    ap.add_argument("--worker", default=None)
    args = ap.parse_args()
    if args.out is None:
        args.out = os.path.join(os.path.abspath(args.build), "hostmeasure")
    sys.exit(worker(args) if args.worker else outer(args))


if __name__ == "__main__":
    main()
