#!/usr/bin/env python3
"""A real Mirel EQ instance served by ztvsthost --serve, driven over XML-RPC by Python's own
client as a remote test harness would. Each test class starts its own instance with its own
temporary HOME (remote automation switched on in its preferences) and a free port.

Run one class:  python3 robot_remote_test.py ProtocolTable
Environment:    ZT_VSTHOST (the host), ZT_ROBOT_BUNDLE (the bundle), ZT_SYSTEM_DATA_DIR_BUILD
                (the build's factory presets).
"""
import http.client
import os
import plistlib
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import xmlrpc.client

HOST = os.environ.get("ZT_VSTHOST", "")
BUNDLE = os.environ.get("ZT_ROBOT_BUNDLE", "")
FACTORY_DATA = os.environ.get("ZT_SYSTEM_DATA_DIR_BUILD", "")
# sha1 of "com.velmoraaudioworks.feature.1": the preference value of toggle 1.
TOGGLE_1 = "bb1143abecd9db5990714551a5421e5c9504d057"
MAKER = "Velmora Audioworks"
EXT = ".ztfx"
FACTORY_COUNT = 15


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def listening_addresses(port):
    """Local addresses of sockets listening on the port, from /proc/net/tcp{,6}."""
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                lines = f.read().splitlines()[1:]
        except OSError:
            continue
        for line in lines:
            fields = line.split()
            addr, p = fields[1].split(":")
            if int(p, 16) == port and fields[3] == "0A":
                found.append(addr)
    return found


def snapshot(root, skip):
    """(path, size, mtime) of every file below root, except below the skipped folders."""
    out = set()
    for d, dirs, files in os.walk(root):
        if any(os.path.commonpath([d, s]) == s for s in skip):
            continue
        for f in files:
            p = os.path.join(d, f)
            st = os.lstat(p)
            out.add((p, st.st_size, st.st_mtime_ns))
    return out


class Instance:
    def __init__(self, toggle=True, port=None, seconds=300, factory=True, user_folder=True):
        self.root = tempfile.mkdtemp(prefix="zt_robot_")
        self.home = os.path.join(self.root, "home")
        config = os.path.join(self.home, ".config")
        os.makedirs(config)
        if toggle:
            with open(os.path.join(config, "com.velmoraaudioworks.Mirel EQ.plist"), "wb") as f:
                plistlib.dump({TOGGLE_1: 1}, f)
        self.documents = os.path.join(self.home, "Documents")
        self.user_folder = os.path.join(self.documents, MAKER, "Mirel EQ")
        if user_folder:
            os.makedirs(os.path.join(self.documents, MAKER))
        system_data = FACTORY_DATA if factory else os.path.join(self.root, "empty-system-data")
        os.makedirs(system_data, exist_ok=True)
        bundle = BUNDLE
        if not factory:
            # A bundle reads its own factory presets when the system folder has none: a copy
            # without them.
            bundle = os.path.join(self.root, os.path.basename(BUNDLE.rstrip("/")))
            shutil.copytree(BUNDLE, bundle, ignore=shutil.ignore_patterns("Presets"))
        self.factory_folder = os.path.join(system_data, MAKER, "Mirel EQ FX")
        self.port = port or free_port()
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=config, XDG_DOCUMENTS_DIR=self.documents,
                   XDG_DATA_HOME=os.path.join(self.home, ".local/share"), ZT_SYSTEM_DATA_DIR=system_data,
                   ZT_ROBOT_PORT=str(self.port))
        # The host's own process is checked for leaks by the library tests, not here: unloading
        # the bundle leaves LeakSanitizer without symbols for it.
        env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1"
        self.proc = subprocess.Popen([HOST, bundle, "--serve", str(seconds)], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, env=env)
        self._out, self._err = [], []
        self._serving = threading.Event()
        self._readers = [threading.Thread(target=self._read, args=(self.proc.stdout, self._out), daemon=True),
                         threading.Thread(target=self._read, args=(self.proc.stderr, self._err), daemon=True)]
        for r in self._readers:
            r.start()
        if not self._serving.wait(60):
            self.stop()
            raise RuntimeError("the host did not start serving: " + self.stdout + self.stderr)

    def _read(self, stream, lines):
        for line in stream:
            lines.append(line)
            if line == "serving\n":
                self._serving.set()

    @property
    def stdout(self):
        return "".join(self._out)

    @property
    def stderr(self):
        return "".join(self._err)

    def proxy(self):
        return xmlrpc.client.ServerProxy("http://127.0.0.1:%d" % self.port)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        self.returncode = self.proc.wait(timeout=60)
        for r in self._readers:
            r.join(timeout=10)
        self.proc.stdout.close()
        self.proc.stderr.close()
        shutil.rmtree(self.root, ignore_errors=True)
        return self.returncode


class Served(unittest.TestCase):
    """One instance for the whole class."""
    options = {}

    @classmethod
    def setUpClass(cls):
        cls.inst = Instance(**cls.options)
        cls.server = cls.inst.proxy()

    @classmethod
    def tearDownClass(cls):
        cls.server("close")()
        rc = cls.inst.stop()
        if rc != 0:
            raise AssertionError("host exited with %d: %s" % (rc, cls.inst.stderr[-2000:]))

    def run_keyword(self, name, *args):
        return self.server.run_keyword(name, list(args))

    def passes(self, name, *args):
        r = self.run_keyword(name, *args)
        self.assertEqual(r["status"], "PASS", "%s%r: %r" % (name, args, r))
        return r["return"]

    def fails(self, name, *args):
        r = self.run_keyword(name, *args)
        self.assertEqual(r["status"], "FAIL", "%s%r: %r" % (name, args, r))
        self.assertEqual(r["return"], "")
        return r["error"]

    def fault(self, method, *params):
        with self.assertRaises(xmlrpc.client.Fault) as ctx:
            getattr(self.server, method)(*params)
        return ctx.exception.faultCode, ctx.exception.faultString


# name, parameter types, argument names, documentation
KEYWORDS = [
    ("Copy AB or BA", [], [], "Copies currently selected A/B slot to unselected slot"),
    ("Delete Current Preset", [], [], "Deletes current preset"),
    ("Get Bool Parameter Value", ["string"], ["Parameter identifier"], "Get value of bool parameter"),
    ("Get Current Preset Name", [], [], "Get current preset name"),
    ("Get Float Parameter Value", ["string"], ["Parameter identifier"], "Get value of float parameter"),
    ("Get Int Parameter Value", ["string"], ["Parameter identifier"], "Get value of integer parameter"),
    ("Get Preset Count", [], [], "Returns the total number of presets"),
    ("Get Preset Name", ["int"], ["arg1"], "Get preset name from index"),
    ("Get Version", [], [], "Returns the application name and version"),
    ("Is Current Preset Factory", [], [], "Check if current preset is a factory preset"),
    ("Is Current Slot A", [], [], "Check if selected A/B slot is A"),
    ("Is Factory Preset In Database", ["string"], ["arg1"], "Check if the factory preset is in the database"),
    ("Is User Preset In Database", ["string"], ["arg1"], "Check if the user preset is in the database"),
    ("Load Factory Preset", ["string"], ["arg1"], "Loads factory preset"),
    ("Load First Factory Preset", [], [], "Loads first factory preset"),
    ("Load User Preset", ["string"], ["arg1"], "Loads user preset"),
    ("Next Preset", [], [], "Loads next preset"),
    ("Previous Preset", [], [], "Loads previous preset"),
    ("Rescan Presets", [], [], "Rescan the user and factory preset directories and repopulate the database"),
    ("Save Preset As", ["string"], ["arg1"], "Saves preset based on a name"),
    ("Set Bool Parameter Last Loaded Value", ["string"], ["Parameter identifier"],
     "Set value of bool parameter to last loaded"),
    ("Set Bool Parameter Value", ["string", "bool"], ["Parameter identifier", "Value (true, false)"],
     "Set value of bool parameter"),
    ("Set Float Parameter Last Loaded Value", ["string"], ["Parameter identifier"],
     "Set value of float parameter to last loaded"),
    ("Set Float Parameter Value", ["string", "double"], ["Parameter identifier", "Value (-1 to 1)"],
     "Set value of float parameter"),
    ("Set Int Parameter Last Loaded Value", ["string"], ["Parameter identifier"],
     "Set value of int parameter to last loaded"),
    ("Set Int Parameter Value", ["string", "int"], ["Parameter identifier", "Value (as integer)"],
     "Set value of int parameter"),
    ("Toggle AB", [], [], "Toggles A/B preset slot"),
]


class ProtocolTable(Served):
    def test_keywords_methods_documentation_and_arguments(self):
        names = self.server.get_keyword_names()
        self.assertEqual(names, [k[0] for k in KEYWORDS])
        self.assertEqual(names, sorted(names, key=lambda n: n.encode()))
        for name, types, args, doc in KEYWORDS:
            self.assertEqual(self.server.get_keyword_documentation(name),
                             "Arguments: " + " ".join(types) + "\n\n" + doc, name)
            self.assertEqual(self.server.get_keyword_arguments(name), args, name)
        self.assertEqual(self.server.get_keyword_documentation("Set Float Parameter Value"),
                         "Arguments: string double\n\nSet value of float parameter")
        self.assertEqual(self.server.get_keyword_documentation("__intro__"),
                         "This is the documentation for the keywords of ``Mirel EQ 1.4.1 (R81)``")
        init = self.server.get_keyword_documentation("__init__")
        self.assertTrue(init.startswith("Connects to a remote server at ``uri``."), init)
        self.assertIn("127.0.0.1:%d" % self.inst.port, init)

    def test_faults(self):
        must_be = "Invalid argument type. Keyword name must be a string: "
        cases = [
            (("run_keyword", 5, []), -32602, must_be),
            (("run_keyword", "Get Version"), -32602, "Invalid argument type. Parameters are not an array!"),
            (("run_keyword", "Get Version", "x"), -32602, "Invalid argument type. Parameters are not an array!"),
            (("run_keyword", "get version", []), -32601, "Unknown method name: get version"),
            (("get_keyword_documentation", 1), -32602, must_be),
            (("get_keyword_documentation", "Nope"), -32601, "Unknown keyword name: Nope"),
            (("get_keyword_arguments", True), -32602, "Invalid argument type. Keyword name must a string: "),
            (("get_keyword_arguments", "__init__"), -32601, "Unknown keyword name: __init__"),
            (("run_keyword", "Set Float Parameter Value", ["H12", "0.5"]), -501, ""),
            (("run_keyword", "Get Float Parameter Value", [12]), -501, ""),
            (("system.shutdown", "now"), -506, ""),
        ]
        for call, code, text in cases:
            got_code, got_text = self.fault(*call)
            self.assertEqual(got_code, code, call)
            self.assertTrue(got_text.startswith(text), (call, got_text))
        self.assertIs(self.server.stop_remote_server(), False)
        self.assertEqual(self.passes("Get Version"), "Mirel EQ 1.4.1 (R81)")

    def test_parameter_keywords(self):
        self.assertEqual(self.passes("Set Float Parameter Value", "h12", 0.1), "")
        value = self.passes("Get Float Parameter Value", "H12")
        # The library writes 16 significant digits: the single-precision value, not the double 0.1.
        self.assertEqual(f32(value), f32(0.1))
        self.assertNotEqual(value, 0.1)
        self.assertTrue(repr(value).startswith("0.100000001490116"), repr(value))
        self.passes("Set Float Parameter Value", "H12", 1)  # an integer is taken as a number
        self.assertEqual(self.passes("Get Float Parameter Value", "h12"), 1.0)
        self.assertIs(self.passes("Get Bool Parameter Value", "d16"), False)
        # The placeholder is the product's only bool parameter; it keeps its default whatever is
        # written, so the keyword passes and the value reads back unchanged.
        self.assertEqual(self.passes("Set Bool Parameter Value", "D16", True), "")
        self.assertIs(self.passes("Get Bool Parameter Value", "D16"), False)
        self.passes("Set Bool Parameter Last Loaded Value", "D16")
        self.assertIs(self.passes("Get Bool Parameter Value", "D16"), False)
        fails = [
            (("Set Float Parameter Value", "D16", 0.5), "Failed to find parameter D16"),
            (("Get Float Parameter Value", "Nope"), "Failed to find parameter Nope"),
            (("Set Int Parameter Value", "H12", 3), "Failed to find parameter H12"),
            (("Get Int Parameter Value", "H12"), "Failed to find parameter H12"),
            (("Set Int Parameter Last Loaded Value", "L3"), "Failed to find parameter L3"),
            (("Get Bool Parameter Value", "H12"), "Failed to find parameter H12"),
            (("Set Bool Parameter Value", "Nope", 1), "Parameter conversion error: not a bool at idx=1"),
            (("Set Bool Parameter Value", "D16"), "Parameter conversion error: not a bool at idx=1"),
            (("Set Int Parameter Value", "H12", 3.0), "Parameter conversion error: not an int at idx=1"),
            (("Get Preset Name", "1"), "Parameter conversion error: not an int at idx=0"),
        ]
        for call, error in fails:
            self.assertEqual(self.fails(*call), error, call)
        self.assertIs(self.passes("Get Bool Parameter Value", "D16"), False)
        # The last loaded value is the preset's: INIT stores 0.5 for HF Gain.
        self.passes("Load First Factory Preset")
        stored = self.passes("Get Float Parameter Value", "H12")
        self.passes("Set Float Parameter Value", "H12", 0.25)
        self.assertEqual(self.passes("Get Float Parameter Value", "H12"), 0.25)
        self.passes("Set Float Parameter Last Loaded Value", "h12")
        self.assertEqual(self.passes("Get Float Parameter Value", "H12"), stored)


class PresetScenarios(Served):
    def test_scenarios_in_order(self):
        # The host set a sample rate when it opened the instance, which loads the first factory
        # preset.
        self.assertEqual(self.passes("Get Current Preset Name"), "INIT - Mirel EQ")
        self.assertIs(self.passes("Is Current Preset Factory"), True)
        self.assertIs(self.passes("Is Current Slot A"), True)
        count = self.passes("Get Preset Count")
        self.assertEqual(count, FACTORY_COUNT)
        self.assertEqual(self.fails("Get Preset Name", count), "Failed to find preset at index %d" % count)
        self.assertEqual(self.fails("Get Preset Name", -1), "Failed to find preset at index -1")
        self.assertEqual(self.passes("Get Preset Name", 3), "Telephone Voice")
        self.assertIs(self.passes("Is Factory Preset In Database", "Vocal"), True)
        self.assertIs(self.passes("Is Factory Preset In Database", "vocal"), False)

        # Save, then look it up without a rescan; the current preset stays.
        self.assertEqual(self.passes("Save Preset As", "Test"), "")
        self.assertTrue(os.path.isfile(os.path.join(self.inst.user_folder, "Test" + EXT)))
        self.assertIs(self.passes("Is User Preset In Database", "Test"), True)
        self.assertIs(self.passes("Is User Preset In Database", "test"), False)
        self.assertEqual(self.passes("Get Current Preset Name"), "INIT - Mirel EQ")
        self.passes("Save Preset As", "Zed.old")  # the last extension is replaced
        self.assertTrue(os.path.isfile(os.path.join(self.inst.user_folder, "Zed" + EXT)))

        # A user preset in a sub-folder, loaded by its relative name.
        os.makedirs(os.path.join(self.inst.user_folder, "Drums"))
        shutil.copy(os.path.join(self.inst.user_folder, "Test" + EXT),
                    os.path.join(self.inst.user_folder, "Drums", "Tight" + EXT))
        self.assertIs(self.passes("Rescan Presets"), True)
        self.passes("Load User Preset", "Drums/Tight")
        self.assertEqual(self.passes("Get Current Preset Name"), "Tight")
        self.assertIs(self.passes("Is Current Preset Factory"), False)
        self.assertEqual(self.passes("Get Preset Count"), 3)

        # Next after the last user preset is the first factory preset.
        self.passes("Load User Preset", "Zed")
        self.assertIs(self.passes("Next Preset"), True)
        self.assertEqual(self.passes("Get Current Preset Name"), "INIT - Mirel EQ")
        self.assertIs(self.passes("Previous Preset"), True)
        self.assertEqual(self.passes("Get Current Preset Name"), "Zed")

        # Deleting: a factory preset stays, a user preset goes.
        self.passes("Load Factory Preset", "Vocal")
        self.assertIs(self.passes("Delete Current Preset"), False)
        self.passes("Load User Preset", "Test")
        self.assertIs(self.passes("Delete Current Preset"), True)
        self.assertEqual(self.passes("Get Current Preset Name"), "")
        self.assertIs(self.passes("Is User Preset In Database", "Test"), False)
        self.assertFalse(os.path.exists(os.path.join(self.inst.user_folder, "Test" + EXT)))
        self.assertEqual(self.fails("Load User Preset", "Test"), "Failed to load user preset: Test")

        # A/B slots.
        self.assertIs(self.passes("Is Current Slot A"), True)
        self.passes("Toggle AB")
        self.assertIs(self.passes("Is Current Slot A"), False)
        self.passes("Toggle AB")
        self.assertIs(self.passes("Is Current Slot A"), True)
        self.assertIs(self.passes("Copy AB or BA"), True)
        self.assertIs(self.passes("Is Current Slot A"), True)

        # A missing factory file: the message goes to the log, the rescan happens, the keyword fails.
        self.assertEqual(self.fails("Load Factory Preset", "Missing"), "Failed to load factory preset: Missing")
        self.passes("Load First Factory Preset")
        self.assertEqual(self.passes("Get Current Preset Name"), "INIT - Mirel EQ")

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        assert "Preset file missing! Performing preset rescan now." in cls.inst.stderr, cls.inst.stderr


class NoPresetLoaded(Served):
    """Without factory presets nothing is loaded when the instance starts."""
    options = {"factory": False}

    def test_fresh_instance(self):
        self.assertEqual(self.passes("Get Current Preset Name"), "")
        self.assertIs(self.passes("Is Current Preset Factory"), True)
        self.assertIs(self.passes("Is Current Slot A"), True)
        self.assertEqual(self.passes("Get Preset Count"), 0)
        self.assertEqual(self.fails("Load First Factory Preset"), "Failed to load first factory preset")
        self.assertEqual(self.fails("Load Factory Preset", "Vocal"), "Factory preset location doens't exist")
        self.assertIs(self.passes("Next Preset"), False)
        self.assertIs(self.passes("Previous Preset"), False)


class LoadAndBadInput(Served):
    def test_listens_on_loopback_only(self):
        self.assertEqual(listening_addresses(self.inst.port), ["0100007F"])

    def test_concurrent_clients(self):
        errors = []

        def calls(s, n):
            for i in range(500):
                if i % 2:
                    r = s.run_keyword("Get Version", [])
                    ok = r == {"status": "PASS", "return": "Mirel EQ 1.4.1 (R81)"}
                else:
                    r = s.run_keyword("Get Preset Name", [n])
                    ok = r["status"] == "PASS" and r["return"] != ""
                if not ok:
                    errors.append((n, i, r))

        def client(n):
            try:
                with xmlrpc.client.ServerProxy("http://127.0.0.1:%d" % self.inst.port) as s:
                    calls(s, n)
            except Exception as e:  # noqa: BLE001 - any failure of a client is the finding
                errors.append((n, repr(e)))

        threads = [threading.Thread(target=client, args=(n,)) for n in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(errors, [])

    def test_simultaneous_connections(self):
        body = xmlrpc.client.dumps(("Get Version", []), "run_keyword").encode()
        results = []
        lock = threading.Lock()

        def one():
            c = http.client.HTTPConnection("127.0.0.1", self.inst.port, timeout=20)
            try:
                c.request("POST", "/RPC2", body, {"Content-Type": "text/xml"})
                ok = c.getresponse().status == 200
            except OSError:
                ok = False  # beyond the connection limit: closed at once
            finally:
                c.close()
            with lock:
                results.append(ok)

        threads = [threading.Thread(target=one) for _ in range(20)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(len(results), 20)
        self.assertGreaterEqual(results.count(True), 8)
        self.assertEqual(self.passes("Get Version"), "Mirel EQ 1.4.1 (R81)")

    def test_idle_and_slow_connections_do_not_stall_others(self):
        idle = socket.create_connection(("127.0.0.1", self.inst.port))
        slow = socket.create_connection(("127.0.0.1", self.inst.port))
        slow.sendall(b"POST /RPC2 HTTP/1.1\r\n")
        start = time.time()
        for _ in range(20):
            self.assertEqual(self.passes("Get Version"), "Mirel EQ 1.4.1 (R81)")
            slow.sendall(b"X")
        self.assertLess(time.time() - start, 10)
        # The idle one is closed after its idle time.
        idle.settimeout(10)
        self.assertEqual(idle.recv(100), b"")
        idle.close()
        slow.close()

    def raw(self, data, read=True):
        s = socket.create_connection(("127.0.0.1", self.inst.port), timeout=20)
        try:
            s.sendall(data)
            if not read:
                return b""
            out = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    return out
                out += chunk
                if b"\r\n\r\n" in out and b"Content-Length" in out:
                    head, _, rest = out.partition(b"\r\n\r\n")
                    length = int(head.split(b"Content-Length: ")[1].split(b"\r\n")[0])
                    if len(rest) >= length:
                        return out
        finally:
            s.close()

    def local(self):
        return b"Host: 127.0.0.1:%d\r\nContent-Type: text/xml\r\n" % self.inst.port

    def post(self, body, headers=b""):
        return b"POST /RPC2 HTTP/1.1\r\n" + self.local() + headers + b"Content-Length: %d\r\n\r\n" % len(body) + body

    def test_bad_input_gets_an_error_and_the_next_call_succeeds(self):
        call = xmlrpc.client.dumps(("Get Version", []), "run_keyword").encode()
        deep = b"<?xml version='1.0'?><methodCall><methodName>run_keyword</methodName><params><param>" + \
            b"<value><array><data>" * 10000
        non_utf8 = call.replace(b"Get Version", b"Get \xff\xfe Version")
        cases = [
            (self.post(call)[: len(self.post(call)) // 2], None),      # truncated, then closed
            (b"POST /RPC2 HTTP/1.1\r\n" + self.local() + b"Content-Length: 2097152\r\n\r\n" + b"<" * 2097152, b"413"),
            (b"GET / HTTP/1.1\r\nHost: x\r\n\r\n", b"405"),
            (b"POST / HTTP/1.1\r\n" + self.local() + b"\r\n", b"411"),
            (b"POST / HTTP/1.1\r\nX: " + b"h" * 20000 + b"\r\n\r\n", b"431"),
            (self.post(b"<methodCall><garbage"), b"<name>faultCode</name>"),
            (self.post(deep), b"<i4>-509</i4>"),
            (self.post(non_utf8), b"<i4>-510</i4>"),
        ]
        for request, expected in cases:
            reply = self.raw(request, read=expected is not None)
            if expected is not None:
                self.assertIn(expected, reply, request[:60])
            self.assertEqual(self.passes("Get Version"), "Mirel EQ 1.4.1 (R81)")
        # Wrong types through the real client.
        with self.assertRaises(xmlrpc.client.Fault):
            self.server.run_keyword("Get Float Parameter Value", [1.5])
        self.assertEqual(self.fails("Get Preset Name", "x"), "Parameter conversion error: not an int at idx=0")
        self.assertEqual(self.passes("Get Version"), "Mirel EQ 1.4.1 (R81)")
        # A body above 1 MiB through the client is refused with 413.
        with self.assertRaises(xmlrpc.client.ProtocolError) as ctx:
            self.server.run_keyword("Is User Preset In Database", ["x" * (2 << 20)])
        self.assertEqual(ctx.exception.errcode, 413)
        self.assertEqual(self.passes("Get Version"), "Mirel EQ 1.4.1 (R81)")

    def test_preset_names_stay_in_the_preset_folders(self):
        inst = self.inst
        self.passes("Save Preset As", "Inside")
        outside = os.path.join(inst.root, "outside")
        os.makedirs(outside)
        shutil.copy(os.path.join(inst.user_folder, "Inside" + EXT), os.path.join(outside, "x" + EXT))
        shutil.copy(os.path.join(inst.user_folder, "Inside" + EXT), os.path.join(outside, "Linked" + EXT))
        os.symlink(outside, os.path.join(inst.user_folder, "evil"))
        os.symlink(os.path.join(outside, "Linked" + EXT), os.path.join(inst.user_folder, "Linked" + EXT))
        os.symlink(os.path.join(outside, "Dangling" + EXT), os.path.join(inst.user_folder, "Dangling" + EXT))
        self.passes("Rescan Presets")
        before = snapshot(inst.root, [inst.user_folder])
        absolute = os.path.join(outside, "x")
        bad = ["../x", "a/../../x", absolute, "evil/x", "", ".", "a//b", "./x", "x\ty"]
        for name in bad:
            self.assertEqual(self.fails("Load User Preset", name), "Failed to load user preset: " + name)
            self.assertEqual(self.fails("Load Factory Preset", name), "Failed to load factory preset: " + name)
            self.assertIs(self.passes("Is User Preset In Database", name), False, name)
            self.assertIs(self.passes("Is Factory Preset In Database", name), False, name)
        for name in bad + ["Linked", "Dangling", "a\\b", "a:b"]:
            self.assertEqual(self.fails("Save Preset As", name), "Failed to save preset: " + name)
        # A long name is echoed as a prefix only.
        self.assertEqual(self.fails("Save Preset As", "x" * 241), ("Failed to save preset: " + "x" * 241)[:200] + "...")
        self.assertEqual(self.fails("Load User Preset", "Linked"), "Failed to load user preset: Linked")
        self.assertEqual(snapshot(inst.root, [inst.user_folder]), before)
        self.assertEqual(sorted(os.listdir(outside)), ["Linked" + EXT, "x" + EXT])
        self.assertEqual(self.passes("Get Version"), "Mirel EQ 1.4.1 (R81)")


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def nested_entities(levels):
    """A call under 1 kB whose method name expands to 10**levels characters if entities are
    expanded."""
    decls = ['<!ENTITY e0 "aaaaaaaaaa">']
    for i in range(1, levels):
        decls.append('<!ENTITY e%d "%s">' % (i, ("&e%d;" % (i - 1)) * 10))
    return ('<?xml version="1.0"?><!DOCTYPE methodCall [%s]><methodCall><methodName>&e%d;</methodName>'
            '<params/></methodCall>' % ("".join(decls), levels - 1)).encode()


class RawHttp:
    """A raw socket to the instance: the request's bytes as given, the answer as it comes."""

    def __init__(self, port, timeout=20):
        self.port = port
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)

    def close(self):
        self.sock.close()

    def post(self, body, fields=None):
        if fields is None:
            fields = "Host: 127.0.0.1:%d\r\nContent-Type: text/xml\r\n" % self.port
        self.sock.sendall(b"POST /RPC2 HTTP/1.1\r\n" + fields.encode() +
                          b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def response(self):
        """(status, body) of one whole response."""
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("closed before a response: %r" % data)
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        length = int(head.split(b"Content-Length: ")[1].split(b"\r\n")[0])
        while len(body) < length:
            chunk = self.sock.recv(65536)
            if not chunk:
                break
            body += chunk
        return int(head.split(b" ")[1]), head, body

    def closed_cleanly(self):
        """True when the server ends the connection with an orderly close (not a reset)."""
        try:
            while self.sock.recv(65536):
                pass
            return True
        except ConnectionResetError:
            return False


def keyword_call(name, *args):
    return xmlrpc.client.dumps((name, list(args)), "run_keyword").encode()


class HostileRequests(Served):
    """Requests a careless or hostile client, or a web page in the user's browser, can send."""

    def test_values_out_of_float_range_are_held_and_non_finite_ones_refused(self):
        self.passes("Set Float Parameter Value", "H12", 0.25)
        # 1e39 does not fit a float: held to the documented range instead of becoming +inf.
        self.passes("Set Float Parameter Value", "H12", 1e39)
        self.assertEqual(self.passes("Get Float Parameter Value", "H12"), 1.0)
        self.passes("Set Float Parameter Value", "H12", 0.25)
        for value in (float("inf"), float("-inf"), float("nan")):
            self.assertEqual(self.fails("Set Float Parameter Value", "H12", value),
                             "Parameter conversion error: not a finite number at idx=1")
            self.assertEqual(self.passes("Get Float Parameter Value", "H12"), 0.25, value)
        self.passes("Set Float Parameter Value", "H12", -1e300)
        self.assertEqual(self.passes("Get Float Parameter Value", "H12"), 0.0)
        self.assertEqual(self.passes("Get Version"), "Mirel EQ 1.4.1 (R81)")

    def test_values_outside_the_parameters_range_read_back_as_held(self):
        # HF Gain runs from 0 to 1: what the server reports is what the plug-in holds.
        for sent, held in ((-0.5, 0.0), (1.5, 1.0), (-1.0, 0.0), (0.75, 0.75)):
            self.passes("Set Float Parameter Value", "H12", sent)
            self.assertEqual(self.passes("Get Float Parameter Value", "H12"), held, sent)

    def test_names_outside_the_basic_multilingual_plane_get_one_plain_answer(self):
        name = "Drums \U0001F941"
        for keyword in ("Save Preset As", "Load User Preset", "Is User Preset In Database"):
            code, text = self.fault("run_keyword", keyword, [name])
            self.assertEqual((code, text), (-510, "Text with characters outside the Basic Multilingual Plane "
                                                  "(such as emoji) is not supported"), keyword)
        self.assertFalse(os.path.exists(self.inst.user_folder) and
                         any(f.startswith("Drums") for f in os.listdir(self.inst.user_folder)))
        # Characters inside the plane are taken.
        self.passes("Save Preset As", "Drums \u00e9\u20ac")
        self.assertIs(self.passes("Is User Preset In Database", "Drums \u00e9\u20ac"), True)

    def test_utf16_bodies_are_refused_at_once_and_memory_stays_flat(self):
        text = nested_entities(9).decode().replace('version="1.0"?>', 'version="1.0" encoding="UTF-16"?>')
        before = resident_kib(self.inst.proc.pid)
        for encoding, bom in (("utf-16-le", b""), ("utf-16-be", b""), ("utf-16-le", b"\xff\xfe"),
                              ("utf-16-be", b"\xfe\xff")):
            c = RawHttp(self.inst.port, timeout=10)
            try:
                start = time.monotonic()
                c.post(bom + text.encode(encoding))
                status, _, answer = c.response()
                # Far above the refusal's cost: a bound that proves nothing was expanded.
                self.assertLess(time.monotonic() - start, 2, encoding)
            finally:
                c.close()
            self.assertEqual(status, 200)
            with self.assertRaises(xmlrpc.client.Fault) as ctx:
                xmlrpc.client.loads(answer)
            self.assertEqual(ctx.exception.faultCode, -510, (encoding, bom))
        self.assertLess(resident_kib(self.inst.proc.pid) - before, 16 * 1024)
        self.assertEqual(self.passes("Get Version"), "Mirel EQ 1.4.1 (R81)")

    def test_entity_declarations_are_refused_before_parsing(self):
        body = nested_entities(9)
        self.assertLess(len(body), 1024)
        c = RawHttp(self.inst.port, timeout=10)
        try:
            start = time.monotonic()
            c.post(body)
            status, _, answer = c.response()
            self.assertLess(time.monotonic() - start, 10)
        finally:
            c.close()
        self.assertEqual(status, 200)
        with self.assertRaises(xmlrpc.client.Fault) as ctx:
            xmlrpc.client.loads(answer)
        self.assertEqual(ctx.exception.faultCode, -503)
        self.assertLess(len(answer), 1024)
        self.assertNotIn(b"aaaaaaaaaa", answer)
        self.assertEqual(self.passes("Get Version"), "Mirel EQ 1.4.1 (R81)")

    def test_long_client_text_is_echoed_only_as_a_short_prefix(self):
        name = "n" * 4000
        code, text = self.fault("run_keyword", name, [])
        self.assertEqual(code, -32601)
        self.assertLessEqual(len(text), 203)
        self.assertTrue(text.startswith("Unknown method name: nnnn"), text)
        error = self.fails("Load User Preset", name)
        self.assertLessEqual(len(error), 203)
        self.assertTrue(error.startswith("Failed to load user preset: nnnn"), error)
        # A text longer than any name or path is refused as soon as it is read.
        self.assertEqual(self.fault("run_keyword", "Load User Preset", ["n" * 100000]),
                         (-509, "Call XML holds a text longer than 4096 bytes"))

    def test_only_the_keyword_protocol_and_its_introspection_are_served(self):
        def multicall(n):
            return [{"methodName": "run_keyword", "params": ["Save Preset As", ["Multi%d" % i]]} for i in range(n)]
        self.assertEqual(self.fault("system.multicall", multicall(100))[0], -506)
        # Thousands of calls are more elements than a call may have: refused before any is read.
        start = time.monotonic()
        self.assertEqual(self.fault("system.multicall", multicall(3000))[0], -509)
        self.assertLess(time.monotonic() - start, 10)
        for method, params in [("system.methodSignature", ("run_keyword",)), ("system.methodHelp", ("system.multicall",))]:
            self.assertEqual(self.fault(method, *params)[0], -506, method)
        methods = self.server.system.listMethods()
        self.assertEqual(methods[:4], ["get_keyword_names", "run_keyword", "get_keyword_documentation",
                                       "get_keyword_arguments"])
        self.assertIn("system.methodHelp", methods)
        self.assertEqual(self.server.system.methodHelp("run_keyword"), "Run a keyword")
        self.assertEqual(self.server.system.methodHelp("get_keyword_arguments"), "get list of arguments for keyword")
        self.assertFalse(os.path.exists(self.inst.user_folder) and
                         any(f.startswith("Multi") for f in os.listdir(self.inst.user_folder)))

    def test_requests_a_web_page_can_send_are_refused(self):
        port = self.inst.port
        body = keyword_call("Save Preset As", "FromPage")
        refused = [
            # A simple cross-site POST (no preflight) from a page in the user's browser.
            "Host: 127.0.0.1:%d\r\nContent-Type: text/plain\r\nOrigin: http://attacker.example\r\n" % port,
            "Host: 127.0.0.1:%d\r\nContent-Type: text/xml\r\nOrigin: http://attacker.example\r\n" % port,
            # A rebound host name: the page's own name reaches 127.0.0.1.
            "Host: attacker.example:%d\r\nContent-Type: text/xml\r\n" % port,
            "Host: 127.0.0.1:%d\r\nContent-Type: text/xml\r\n" % (port + 1 if port < 65535 else port - 1),
            "Host: 127.0.0.1:%d\r\n" % port,
        ]
        for fields in refused:
            c = RawHttp(port)
            try:
                c.post(body, fields)
                status, head, _ = c.response()
                self.assertEqual(status, 403, fields)
                self.assertIn(b"Connection: close", head)
            finally:
                c.close()
        self.assertFalse(os.path.exists(os.path.join(self.inst.user_folder, "FromPage" + EXT)))
        c = RawHttp(port)
        try:
            c.post(body, "Host: localhost:%d\r\nContent-Type: text/xml\r\n" % port)
            status, _, answer = c.response()
        finally:
            c.close()
        self.assertEqual(status, 200)
        self.assertEqual(xmlrpc.client.loads(answer)[0][0]["status"], "PASS")
        self.assertTrue(os.path.isfile(os.path.join(self.inst.user_folder, "FromPage" + EXT)))


class Holder(threading.Thread):
    """A client that holds a connection and comes back whenever the server closes it: silent, or
    dripping a request head a byte at a time."""

    def __init__(self, port, drip):
        super().__init__(daemon=True)
        self.port, self.drip = port, drip
        self.stop = threading.Event()
        self.reconnects = 0

    def run(self):
        while not self.stop.is_set():
            try:
                s = socket.create_connection(("127.0.0.1", self.port), timeout=5)
            except OSError:
                continue
            try:
                while not self.stop.is_set():
                    if self.drip:
                        s.sendall(b"P")
                    readable, _, _ = select.select([s], [], [], 0.05)
                    if readable:  # an answer (408, 503) or the close
                        break
            except OSError:
                pass
            finally:
                s.close()
            self.reconnects += 1


class SlowClients(Served):
    def test_trickling_clients_get_408_while_a_ninth_is_served(self):
        port = self.inst.port
        slow = [RawHttp(port) for _ in range(8)]
        answers = [None] * 8
        try:
            for c in slow:
                c.sock.sendall(b"P")
            ninth = RawHttp(port)
            try:
                ninth.post(keyword_call("Get Version"))
                status, _, answer = ninth.response()
                self.assertEqual(status, 200)
                self.assertEqual(xmlrpc.client.loads(answer)[0][0]["status"], "PASS")
            finally:
                ninth.close()
            # A byte every tenth of a second keeps a connection from falling idle, but not past
            # the time its request head has.
            start = time.monotonic()
            while None in answers and time.monotonic() - start < 60:
                waiting = [c.sock for i, c in enumerate(slow) if answers[i] is None]
                readable, _, _ = select.select(waiting, [], [], 0.1)
                for i, c in enumerate(slow):
                    if answers[i] is not None:
                        continue
                    if c.sock in readable:
                        try:
                            answers[i] = c.sock.recv(65536) or b"closed"
                        except ConnectionResetError:
                            answers[i] = b"reset"
                    else:
                        c.sock.sendall(b"O")
        finally:
            for c in slow:
                c.close()
        for a in answers:
            self.assertTrue(a is not None and a.startswith(b"HTTP/1.1 408"), a)
        self.assertEqual(self.passes("Get Version"), "Mirel EQ 1.4.1 (R81)")

    def test_reconnecting_holders_lock_nobody_out(self):
        port = self.inst.port
        holders = [Holder(port, drip=i % 2 == 1) for i in range(16)] + [Holder(port, drip=False) for _ in range(24)]
        for h in holders:
            h.start()
        try:
            time.sleep(1.5)  # long enough for every kind of holder to be closed and come back
            served = 0
            for _ in range(10):
                try:
                    with xmlrpc.client.ServerProxy("http://127.0.0.1:%d" % port) as s:
                        served += s.run_keyword("Get Version", [])["status"] == "PASS"
                except (OSError, xmlrpc.client.ProtocolError):
                    pass
        finally:
            for h in holders:
                h.stop.set()
            for h in holders:
                h.join(timeout=10)
        self.assertGreaterEqual(served, 9)
        self.assertGreater(sum(h.reconnects for h in holders), 0)
        self.assertEqual(self.passes("Get Version"), "Mirel EQ 1.4.1 (R81)")


class PortInUse(unittest.TestCase):
    def test_bind_failure_is_logged_and_audio_goes_on(self):
        holder = socket.socket()
        holder.bind(("127.0.0.1", 0))
        holder.listen(1)
        port = holder.getsockname()[1]
        try:
            inst = Instance(port=port, seconds=2)
            inst.proc.wait(timeout=60)  # it ends by itself
            rc = inst.stop()
        finally:
            holder.close()
        self.assertEqual(rc, 0, inst.stderr)
        lines = [l for l in inst.stderr.splitlines() if "remote automation" in l]
        self.assertEqual(len(lines), 1, inst.stderr)
        self.assertIn("127.0.0.1:%d" % port, lines[0])
        self.assertIn("Address already in use", lines[0])
        self.assertNotIn("robot", lines[0].lower())
        blocks = int(inst.stdout.split("served: ")[1].split()[0])
        self.assertGreater(blocks, 10)

    def test_nothing_listens_with_the_toggle_off(self):
        inst = Instance(toggle=False, seconds=30)
        try:
            time.sleep(0.5)
            self.assertEqual(listening_addresses(inst.port), [])
            with self.assertRaises(ConnectionRefusedError):
                socket.create_connection(("127.0.0.1", inst.port), timeout=5)
        finally:
            rc = inst.stop()
        self.assertEqual(rc, 0, inst.stderr)
        self.assertNotIn("remote automation", inst.stderr)


if __name__ == "__main__":
    unittest.main()
