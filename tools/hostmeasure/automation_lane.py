#!/usr/bin/env python3
"""Exports Mirel EQ under an automation lane in Ardour, headless, at several engine periods.

Not a test: a measurement for a person (see README.md beside it). For each bundle given and each
period, automation_lane.lua makes a session on the dummy backend (48 kHz) with a stereo track of
white noise and Mirel EQ, a lane on "LF Gain" (0 dB -> +6 dB -> -6 dB -> 0 dB over five seconds,
or held at 0 dB), and exports it offline as 32-bit float WAV; this script reads each export and
prints the samples that are not finite and the peak.
"""
import argparse
import array
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RATE = 48000
SECONDS = 5
TRIES = 3
# Normalised LF Gain: 0.5 is 0 dB, 0.7 about +6 dB, 0.3 about -6 dB.
LANES = {
    "lane": "0:0.5,1.6667:0.7,3.3333:0.3,5:0.5",
    "still": "0:0.5,1.6667:0.5,3.3333:0.5,5:0.5",
}
FORMAT_ID = "5b1e6d2a-8f3c-4c1e-9a57-2f0d3c6b7a11"
PRESET_ID = "9c4d2f7e-3a61-4b8e-b0d5-6e1f8a2c4d90"
FORMAT = f"""<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="hostmeasure WAV float" id="{FORMAT_ID}" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
"""
PRESET = f"""<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="{PRESET_ID}" name="hostmeasure WAV float">
  <ExportFormat id="{FORMAT_ID}"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
"""


def log(*a):
    print(*a, file=sys.stderr, flush=True)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def read_float_wav(path):
    """Channels and interleaved samples of a 32-bit float WAV (plain or extensible)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, channels, _, _, _, bits = struct.unpack_from("<HHIIHH", body)
            if tag == 0xFFFE:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, bits)
        elif cid == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None or fmt[0] != 3 or fmt[2] != 32:
        raise ValueError(f"{path}: not 32-bit float ({fmt})")
    a = array.array("f")
    a.frombytes(samples[:len(samples) // 4 * 4])
    if sys.byteorder != "little":
        a.byteswap()
    return fmt[1], a


def dbfs(x):
    return 20 * math.log10(x) if x > 0 else float("-inf")


def lf_levels(channels, a, centres, half=0.1, cutoff=100.0):
    """Level (dB) of the first channel low-passed at cutoff, around each centre (s)."""
    k = 1 - math.exp(-2 * math.pi * cutoff / RATE)
    y, out, sums = 0.0, [], {c: [0.0, 0] for c in centres}
    spans = [(c, int((c - half) * RATE), int((c + half) * RATE)) for c in centres]
    for i in range(0, len(a), channels):
        x = a[i]
        if not math.isfinite(x):
            x = 0.0
        y += k * (x - y)
        n = i // channels
        for c, lo, hi in spans:
            if lo <= n < hi:
                sums[c][0] += y * y
                sums[c][1] += 1
    for c in centres:
        s, n = sums[c]
        out.append(10 * math.log10(s / n) if n and s > 0 else float("-inf"))
    return out


def analyse(path):
    channels, a = read_float_wav(path)
    nonfinite = sum(1 for x in a if not math.isfinite(x))
    finite_peak = max((abs(x) for x in a if math.isfinite(x)), default=0.0)
    over = sum(1 for x in a if math.isfinite(x) and abs(x) > 1.0)
    lf = lf_levels(channels, a, [1.6667, 3.3333])
    return {"frames": len(a) // channels, "channels": channels, "nonfinite": nonfinite,
            "peak_dbfs": round(dbfs(finite_peak), 2), "over_0dbfs": over,
            "lf_db_at_1.67s": round(lf[0], 2), "lf_db_at_3.33s": round(lf[1], 2)}


class Build:
    def __init__(self, label, bundle, out):
        self.label, self.bundle = label, os.path.abspath(bundle)
        self.dir = os.path.join(out, label)
        self.home = os.path.join(self.dir, "home")
        self.vst = os.path.join(self.dir, "vst")

    def env(self):
        return {"HOME": self.home, "PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8",
                "LXVST_PATH": self.vst, "VST_PATH": self.vst,
                "LV2_PATH": "/nonexistent", "LADSPA_PATH": "/nonexistent"}

    def setup(self):
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.home)
        # Only this build's bundle is on the path, so "Mirel EQ" names one plug-in.
        shutil.copytree(self.bundle, os.path.join(self.vst, "MirelEQ.vst"))
        export = os.path.join(self.home, ".config", "ardour7", "export")
        write(os.path.join(export, "hostmeasure-float.format"), FORMAT)
        write(os.path.join(export, "hostmeasure-float.preset"), PRESET)
        # Ardour takes a cache entry older than its module for stale, in whole seconds.
        time.sleep(1.1)
        so = os.path.join(self.vst, "MirelEQ.vst", "Contents", "x86_64-linux", "MirelEQ.so")
        r = subprocess.run(["/usr/lib/ardour7/ardour-vst-scanner", "-q", so], capture_output=True, text=True,
                           env=dict(self.env(), LD_LIBRARY_PATH="/usr/lib/ardour7"), timeout=120)
        if r.returncode != 0:
            raise SystemExit(f"{self.label}: scanner failed: {r.stderr[-500:]}")

    def run(self, period, mode):
        name = f"{mode}-{period}"
        sdir = os.path.join(self.dir, "sessions", name)
        edir = os.path.join(self.dir, "export")
        os.makedirs(edir, exist_ok=True)
        wav = os.path.join(edir, name + ".wav")
        if os.path.exists(wav):
            os.remove(wav)
        env = dict(self.env(), AL_SESSION_DIR=sdir, AL_NAME=name, AL_PERIOD=str(period),
                   AL_SECONDS=str(SECONDS), AL_POINTS=LANES[mode], AL_EXPORT_DIR=edir, AL_PRESET=PRESET_ID)
        t = time.monotonic()
        p = subprocess.run(["ardour7-lua", os.path.join(HERE, "automation_lane.lua")], env=env,
                           capture_output=True, text=True, timeout=600)
        write(os.path.join(self.dir, "logs", name + ".log"), p.stdout + p.stderr)
        res = {"build": self.label, "period": period, "mode": mode, "rc": p.returncode,
               "seconds": round(time.monotonic() - t, 1)}
        periods = [int(m) for m in re.findall(r"^AL (?:period|export ok period) (\d+)", p.stdout, re.M)]
        res["engine_period"] = periods
        lane = re.search(r"^AL lane (.*)$", p.stdout, re.M)
        res["lane"] = lane.group(1) if lane else None
        if "AL export ok" not in p.stdout or not os.path.exists(wav):
            res["error"] = (p.stdout + p.stderr)[-800:]
            return res
        if any(x != period for x in periods):
            res["error"] = f"engine period {periods}, wanted {period}"
        # The export is complete once the script says so; a process that dies after it (on
        # closing the session or at exit) is kept as a note, not a failure.
        if p.returncode != 0:
            res["ended"] = (p.stderr.strip().splitlines() or ["?"])[-1][:120]
        res.update(analyse(wav))
        if res["frames"] != SECONDS * RATE:
            res["error"] = f"export holds {res['frames']} frames, wanted {SECONDS * RATE}"
        return res


def table(results, periods, labels):
    by = {(r["build"], r["period"], r["mode"]): r for r in results}
    lines = ["| build | period | lane: non-finite | lane: peak dBFS | lane: samples > 0 dBFS "
             "| still: non-finite | still: peak dBFS | LF dB vs still at +6 / -6 point | host |",
             "|---|---|---|---|---|---|---|---|---|"]

    def cell(r, key):
        if r is None:
            return "-"
        if "error" in r and key not in r:
            return "failed"
        return str(r[key])

    for b in labels:
        for n in periods:
            lane, still = by.get((b, n, "lane")), by.get((b, n, "still"))
            lf = "-"
            if lane and still and "lf_db_at_1.67s" in lane and "lf_db_at_1.67s" in still:
                lf = (f"{lane['lf_db_at_1.67s'] - still['lf_db_at_1.67s']:+.1f} / "
                      f"{lane['lf_db_at_3.33s'] - still['lf_db_at_3.33s']:+.1f}")
            notes = []
            for r in (lane, still):
                if r is None:
                    continue
                for t in r.get("failed_tries", []):
                    notes.append(f"{r['mode']}: died before the export ({t}), tried again")
                if "ended" in r:
                    notes.append(f"{r['mode']}: died after the export (rc {r['rc']}: {r['ended']})")
            lines.append(f"| {b} | {n} | {cell(lane, 'nonfinite')} | {cell(lane, 'peak_dbfs')} | "
                         f"{cell(lane, 'over_0dbfs')} | {cell(still, 'nonfinite')} | {cell(still, 'peak_dbfs')} | {lf} "
                         f"| {'; '.join(notes) or 'ok'} |")
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("bundles", nargs="*", metavar="LABEL=BUNDLE",
                    help="MirelEQ.vst bundles to measure (default: ours=build/release/bundles/MirelEQ.vst)")
    ap.add_argument("--periods", default="64,128,256,512,1024")
    ap.add_argument("--out", default="/tmp/automation-lane")
    args = ap.parse_args()
    bundles = args.bundles or [f"ours={os.path.join(ROOT, 'build/release/bundles/MirelEQ.vst')}"]
    periods = [int(x) for x in args.periods.split(",")]
    if not shutil.which("ardour7-lua"):
        raise SystemExit("ardour7-lua not found: apt-get install -y ardour")
    builds = []
    for spec in bundles:
        label, _, path = spec.partition("=")
        if not path or not os.path.isdir(path):
            raise SystemExit(f"not LABEL=BUNDLE or no such bundle: {spec}")
        builds.append(Build(label, path, args.out))
    results = []
    for b in builds:
        b.setup()
        for n in periods:
            for mode in ("lane", "still"):
                # A host that dies before its export finished is tried again, at most three times.
                tries = []
                for _ in range(TRIES):
                    r = b.run(n, mode)
                    log(json.dumps({k: v for k, v in r.items() if k != "lane"}))
                    if "error" not in r:
                        break
                    tries.append(f"rc {r['rc']}")
                r["failed_tries"] = tries[:-1] if "error" in r else tries
                results.append(r)
    text = table(results, periods, [b.label for b in builds])
    lanes = sorted({r["lane"] for r in results if r.get("lane") and r["mode"] == "lane"})
    text += "\n\nLane as Ardour evaluates it (normalised LF Gain at 13 moments): " + "; ".join(lanes) + "\n"
    write(os.path.join(args.out, "table.md"), text)
    with open(os.path.join(args.out, "results.json"), "w") as f:
        json.dump(results, f, indent=1)
    print(text)
    failed = [r for r in results if "error" in r]
    for r in failed:
        log(f"{r['build']} {r['mode']} {r['period']}: {r['error']}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
