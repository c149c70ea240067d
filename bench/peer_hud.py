#!/usr/bin/env python3
"""The overlay's own code per frame beside a peer HUD's, measured in one run: MangoHud (which
also draws with Dear ImGui) on glxgears, and the program on the demo match with its menu window
hidden, phases taking turns (MangoHud, program, MangoHud, ...) on one private Xvfb so that both
share the machine's load as it drifts.

    bench/peer_hud.py [--build DIR] [--rounds N] [--seconds S] [--settle S] [--frequency HZ]
                      [--top N] [--keep DIR]

"Own code" is the processor time perf samples inside the HUD's own binary: the program file for
us (our code and the Dear ImGui compiled into it), libMangoHud.so for MangoHud (its code and its
Dear ImGui); the GL driver, the C and C++ libraries and the kernel are left out of both. It is
given per frame for the thread that draws (the main thread of both) and for the whole process,
with the ratio ours / MangoHud, then our own functions by their self time per frame.

Needs perf (linux-perf), MangoHud (mangohud) and glxgears (mesa-utils), Xvfb and xwininfo, and a
Release build configured with -DPLINQ_FRAME_STATS=ON (its frame lines count our frames; the
default is build/release). MangoHud is held to 60 frames a second (its fps_limit), the rate the
program draws at under Xvfb. Run as root, or with perf_event_paranoid at most 1.
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_cost import TOP, Display, Phase, wait_for  # noqa: E402

MANGOHUD_LIB = "libMangoHud.so"
GEARS_LINE = re.compile(r"(\d+) frames in ([\d.]+) seconds")
# perf script -F tid,period,ip,sym,dso: "  tid  period  ip symbol (dso)"; the symbol may hold
# spaces and parentheses of its own, the dso is the last parenthesised part.
SAMPLE = re.compile(r"^\s*(\d+)\s+(\d+)\s+[0-9a-f]+\s+(.*)\((.*)\)\s*$")


def perf_record(pid, seconds, frequency, out):
    """Records every thread of `pid` for `seconds`."""
    subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", str(frequency), "-p", str(pid), "-o", out,
                    "--", "sleep", str(seconds)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def perf_samples(out):
    """(tid, ns, symbol, dso) of every sample recorded."""
    script = subprocess.run(["perf", "script", "-i", out, "-F", "tid,period,ip,sym,dso"], capture_output=True,
                            text=True, check=True)
    for line in script.stdout.splitlines():
        m = SAMPLE.match(line)
        if m:
            yield int(m.group(1)), int(m.group(2)), m.group(3).strip() or "?", m.group(4)


class Cost:
    """Own-binary time of one phase: main thread, whole process, by symbol (nanoseconds)."""

    def __init__(self, pid, samples, own):
        self.main = self.process = self.total = 0
        self.symbols = Counter()
        for tid, ns, sym, dso in samples:
            self.total += ns
            if not own(dso):
                continue
            self.process += ns
            if tid == pid:
                self.main += ns
                self.symbols[sym] += ns
        self.frames = 0
        self.seconds = 0.0


def run_mangohud(display, work, a, n):
    """glxgears under MangoHud at 60 frames a second; the cost of its HUD."""
    out = open(os.path.join(work, f"gears{n}.out"), "w+")
    env = dict(os.environ, DISPLAY=display.name, MANGOHUD_CONFIG="fps_limit=60")
    proc = subprocess.Popen(["mangohud", "glxgears"], env=env, stdout=out, stderr=subprocess.DEVNULL)
    try:
        # mangohud is a script that execs glxgears: the same process.
        wait_for(lambda: GEARS_LINE.search(open(out.name).read()) or proc.poll() is not None, 30,
                 "glxgears did not start")
        if proc.poll() is not None:
            sys.exit("peer_hud: glxgears ended at once")
        time.sleep(a.settle)
        before = len(GEARS_LINE.findall(open(out.name).read()))
        data = os.path.join(work, "gears.data")
        t0 = time.monotonic()
        perf_record(proc.pid, a.seconds, a.frequency, data)
        seconds = time.monotonic() - t0
        time.sleep(5)  # glxgears's next report
        cost = Cost(proc.pid, perf_samples(data), lambda dso: dso.endswith("/" + MANGOHUD_LIB))
        # glxgears reports every 5 s; the rate over the reports inside the window.
        rates = [int(f) / float(s) for f, s in GEARS_LINE.findall(open(out.name).read())[before:]]
        cost.frames = (statistics.median(rates) if rates else 60.0) * seconds
        cost.seconds = seconds
        return cost
    finally:
        proc.terminate()
        proc.wait()
        out.close()


def run_program(build, display, work, a):
    """The program on the demo match, its menu hidden; the cost of its own binary."""
    phase = Phase(build, "demo-hidden", display, work, a)
    try:
        phase.hide_menu()
        time.sleep(a.settle)
        if phase.proc.poll() is not None:
            sys.exit("peer_hud: the program ended")
        data = os.path.join(work, "plinq.data")
        t0 = time.monotonic_ns()
        perf_record(phase.proc.pid, a.seconds, a.frequency, data)
        t1 = time.monotonic_ns()
        time.sleep(0.5)  # the frame lines up to t1 are written within a quarter of a second
    finally:
        phase.stop()
        phase.stderr.close()
    cost = Cost(phase.proc.pid, perf_samples(data), lambda dso: dso == phase.program)
    cost.seconds = (t1 - t0) / 1e9
    with open(phase.stderr_path) as f:
        cost.frames = sum(1 for line in f if line.startswith("frame ") and t0 <= int(line.split()[1]) <= t1)
    if cost.frames == 0:
        sys.exit("peer_hud: no frame lines; configure the build with -DPLINQ_FRAME_STATS=ON")
    return cost


def short_name(sym):
    """A C++ symbol with each template's arguments cut to the first ("std::_Hashtable<Key, …>::find")."""
    out, depth, skip = [], 0, False
    for ch in sym:
        if ch == "<":
            depth += 1
            if not skip:
                out.append(ch)
        elif ch == ">":
            depth -= 1
            if depth == 0:
                out.append(", …>" if skip else ">")
                skip = False
            elif not skip:
                out.append(ch)
        elif ch == "," and depth == 1:
            skip = True
        elif not skip:
            out.append(ch)
    return "".join(out)


def per_frame_ms(ns, frames):
    return ns / 1e6 / frames if frames else float("nan")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(TOP, "build/release"))
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--settle", type=float, default=5)
    ap.add_argument("--frequency", type=int, default=4000, help="perf samples per second of processor time")
    ap.add_argument("--top", type=int, default=25, help="how many of our functions to list")
    ap.add_argument("--devserver", help=argparse.SUPPRESS)
    a = ap.parse_args()
    a.build = os.path.abspath(a.build)
    for tool in ("perf", "mangohud", "glxgears", "Xvfb", "xwininfo"):
        if not shutil.which(tool):
            sys.exit(f"peer_hud: {tool} is not installed")
    for f in ("src/main/quorbel-plinq", "tools/devserver/quorbel-devserver"):
        if not os.access(os.path.join(a.build, f), os.X_OK):
            sys.exit(f"peer_hud: {os.path.join(a.build, f)} is missing; build first")

    work = tempfile.mkdtemp(prefix="plinq-peer.")
    display = Display(work)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("peer_hud: stopped"))
    try:
        subprocess.run([sys.executable, os.path.join(TOP, "tools/icons/make_icons.py"), "--out",
                        os.path.join(work, "icons")], check=True, stdout=subprocess.DEVNULL)
        peer, ours = [], []
        for rnd in range(a.rounds):
            for name, run in (("MangoHud", lambda: run_mangohud(display, work, a, rnd)),
                              ("ours", lambda: run_program(a.build, display, work, a))):
                c = run()
                (peer if name == "MangoHud" else ours).append(c)
                print(f"[round {rnd + 1}] {name:<8} own code per frame: main thread "
                      f"{per_frame_ms(c.main, c.frames):.3f} ms, process {per_frame_ms(c.process, c.frames):.3f} ms "
                      f"({c.frames / c.seconds:.1f} frames/s; the whole process "
                      f"{per_frame_ms(c.total, c.frames):.3f} ms)", flush=True)

        def med(costs, field):
            return statistics.median(per_frame_ms(getattr(c, field), c.frames) for c in costs)

        print(f"\nmedians over {a.rounds} rounds, own code per frame:")
        for field, what in (("main", "main thread"), ("process", "whole process")):
            p, o = med(peer, field), med(ours, field)
            print(f"  {what:<13} MangoHud {p:.3f} ms, ours {o:.3f} ms: ours / MangoHud = {o / p:.2f}")
        frames = sum(c.frames for c in ours)
        symbols = Counter()
        for c in ours:
            symbols.update(c.symbols)
        own = sum(symbols.values())
        print(f"\nour main thread's own code by function (self time, us per frame, over {a.rounds} rounds):")
        for sym, ns in symbols.most_common(a.top):
            print(f"  {ns / 1e3 / frames:8.2f} us  {100 * ns / own:5.1f} %  {short_name(sym)}")
    finally:
        display.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
