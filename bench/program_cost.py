#!/usr/bin/env python3
"""The whole program's cost as it really runs: processor time per frame (main thread and whole
process), the frame loop's own step timings, presents per second and resident memory over time,
under a private Xvfb against the devserver.

    bench/program_cost.py [--build DIR ...] [--phases idle,demo,marks50] [--seconds S]
                          [--settle S] [--rounds N] [--memory-every S] [--devserver PATH]

Phases: "idle" (no watch code: the overlay draws nothing; the menu window shows its code dialog),
"demo" (the devserver's demo match with its placeholder icons) and "marksN" (the demo match with N
more fog marks and N more wards; the stream cuts the lists to their caps). A phase named with
"-hidden" (as "idle-hidden") hides the menu window by its hot key first, as a player does while
playing: the overlay alone is drawn (for the idle overlay, nothing at all). Each
phase starts the program afresh, lets it settle, then measures for the given seconds. With
several --build folders the builds take turns phase by phase (A B A B ...), so a comparison holds
while the machine's speed drifts; --rounds repeats the whole sequence and medians are printed.

Step timings and frame counts come from a build configured with -DPLINQ_FRAME_STATS=ON, whose
frame loop writes one line per pass to stderr; without it only processor time per second and
memory are given. Processor time is read from /proc: the whole process from its stat (every
thread, the GL driver's included), the main thread from its schedstat (nanoseconds).

Memory: /proc/PID/smaps_rollup (resident, anonymous) sampled over the window, and the resident
set split by mapping: the GL driver's libraries, the shared X image, the program's binary and
other libraries, anonymous memory (the heap of the program and of the driver together; a heap
profiler such as heaptrack tells the two apart).
"""
import argparse
import ctypes
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLK_TCK = os.sysconf("SC_CLK_TCK")
# Mappings of the software GL driver and what only it loads.
DRIVER_LIBS = re.compile(r"(libLLVM|_dri\.so|libgallium|libglapi|libGLX_mesa|libz3|libelf|libdrm|libsensors|"
                         r"libedit|libxml2|libicu.*74|libvulkan|libxcb-glx|libxshmfence|libexpat|libtinfo)")


def wait_for(predicate, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.05)
    sys.exit(f"program_cost: {what}")


class Display:
    def __init__(self, work):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.name = ":" + f.readline().strip()

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def press_menu_hot_key(display):
    """Ctrl+Shift+M through XTest, as a keyboard would type it (the "hidden" phase's menu key)."""
    x11, xtst = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    d = x11.XOpenDisplay(display.encode())
    keys = [x11.XKeysymToKeycode(d, k) for k in (0xFFE3, 0xFFE1, ord("m"))]  # Control_L, Shift_L, m
    for k in keys:
        xtst.XTestFakeKeyEvent(d, k, 1, 0)
    for k in reversed(keys):
        xtst.XTestFakeKeyEvent(d, k, 0, 0)
    x11.XFlush(d)
    x11.XCloseDisplay(d)


def ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def main_thread_ns(pid):
    with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def rollup(pid):
    out = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            m = re.match(r"(\w+):\s+(\d+) kB", line)
            if m:
                out[m.group(1)] = int(m.group(2)) / 1024
    return out


def memory_split(pid, program):
    """Resident MB by kind of mapping."""
    split = {"driver": 0.0, "x image": 0.0, "program": 0.0, "other libs": 0.0, "anonymous": 0.0}
    name = ""
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            if re.match(r"[0-9a-f]+-[0-9a-f]+ ", line):
                parts = line.split(None, 5)
                name = parts[5].strip() if len(parts) > 5 else ""
            elif line.startswith("Rss:"):
                kb = int(line.split()[1]) / 1024
                if name.startswith("/SYSV"):
                    split["x image"] += kb
                elif name == "" or name.startswith("["):
                    split["anonymous"] += kb
                elif name == program:
                    split["program"] += kb
                elif DRIVER_LIBS.search(name):
                    split["driver"] += kb
                else:
                    split["other libs"] += kb
    return split


def percentile(values, p):
    if not values:
        return float("nan")
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p / 100 * (len(s) - 1))))]


class Phase:
    def __init__(self, build, name, display, work, args):
        self.build, self.name, self.args = build, name, args
        self.program = os.path.join(build, "src/main/quorbel-plinq")
        devserver = args.devserver or os.path.join(build, "tools/devserver/quorbel-devserver")
        base = name.removesuffix("-hidden")
        self.hidden = base != name
        marks = int(base[5:]) if base.startswith("marks") else 0
        self.home = tempfile.mkdtemp(dir=work)
        os.makedirs(os.path.join(self.home, "quorbel plinq"), mode=0o700)
        with open(os.path.join(self.home, "quorbel plinq", "settings.json"), "w") as f:
            code = "" if base == "idle" else "COST01"
            binds = ',"binds":{"menu":"ctrl+shift+KeyM"}' if self.hidden else ""
            f.write(f'{{"code":"{code}"{binds}}}')
        self.display = display
        self.dev_out = open(os.path.join(self.home, "devserver.out"), "w+")
        self.devserver = subprocess.Popen([devserver, "--code=COST01", "--interval=0.1", f"--marks={marks}",
                                           f"--assets={os.path.join(work, 'icons')}"], stdout=self.dev_out,
                                          stderr=subprocess.STDOUT)
        wait_for(lambda: os.path.getsize(self.dev_out.name) > 0, 10, "the devserver did not start")
        line = open(self.dev_out.name).readline()
        primary = re.search(r"primary=(\S+)", line).group(1)
        second = re.search(r"second=(\S+)", line).group(1)
        env = dict(os.environ, DISPLAY=display.name, APPDATA=self.home, PLINQ_SERVICE_BASE=primary + "/api/plinq",
                   PLINQ_SECOND_BASE=second + "/api/plinq", PLINQ_ASSET_BASE=primary + "/assets/",
                   PLINQ_UPDATE_MIRRORS=f"{primary}/app {second}/app")
        self.stderr_path = os.path.join(self.home, "stderr.txt")
        self.stderr = open(self.stderr_path, "w")
        self.proc = subprocess.Popen([self.program], env=env, stdout=subprocess.DEVNULL, stderr=self.stderr)

    def loop_started(self):
        with open(self.stderr_path) as f:
            return any(line.startswith("frame ") for line in f)

    def menu_state(self):
        """The menu window's map state ("IsViewable", "IsUnMapped"), or None without one."""
        out = subprocess.run(["xwininfo", "-display", self.display.name, "-name", "quorbel"],
                             capture_output=True, text=True)
        m = re.search(r"Map State:\s+(\w+)", out.stdout)
        return m.group(1) if m else None

    def hide_menu(self):
        # The loading screen ignores the hot key: wait for the loop (its first frame line, in a
        # measuring build), then press until the menu window is gone.
        wait_for(lambda: self.loop_started() or self.proc.poll() is not None, 60, "the frame loop did not start")
        for _ in range(5):
            if self.menu_state() in (None, "IsUnMapped"):
                return
            press_menu_hot_key(self.display.name)
            time.sleep(2)  # the menu fades out
        sys.exit("program_cost: the menu window did not hide")

    def stop(self):
        for p in (self.proc, self.devserver):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()

    def measure(self):
        try:
            return self.run()
        finally:
            self.stop()
            self.stderr.close()

    def run(self):
        pid, a = self.proc.pid, self.args
        if self.hidden and shutil.which("xwininfo"):
            self.hide_menu()
        time.sleep(a.settle)
        if self.proc.poll() is not None:
            sys.exit(f"program_cost: the program ended: {open(self.stderr_path).read()[-2000:]}")
        t0, k0, m0 = time.monotonic_ns(), ticks(pid), main_thread_ns(pid)
        samples = [(0.0, rollup(pid))]
        end = time.monotonic() + a.seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                break
            time.sleep(min(a.memory_every, left))
            samples.append(((time.monotonic_ns() - t0) / 1e9, rollup(pid)))
        t1, k1, m1 = time.monotonic_ns(), ticks(pid), main_thread_ns(pid)
        split = memory_split(pid, self.program)
        time.sleep(0.5)  # the frame lines up to t1 are written within a quarter of a second
        self.stop()
        self.stderr.flush()
        seconds = (t1 - t0) / 1e9
        r = {"seconds": seconds, "process %": 100 * (k1 - k0) / CLK_TCK / seconds,
             "main %": 100 * (m1 - m0) / 1e9 / seconds, "samples": samples, "split": split}
        frames = []
        with open(self.stderr_path) as f:
            for line in f:
                p = line.split()
                if len(p) == 7 and p[0] == "frame" and t0 <= int(p[1]) <= t1:
                    frames.append([int(v) for v in p[1:6]] + [int(p[6])])
        r["frames"] = len(frames)
        if frames:
            n = len(frames)
            r["presents/s"] = sum(f[5] for f in frames) / seconds
            r["passes/s"] = n / seconds
            r["process ms/frame"] = (k1 - k0) / CLK_TCK * 1000 / n
            r["main ms/frame"] = (m1 - m0) / 1e6 / n
            r["scene us"] = [f[1] / 1000 for f in frames]
            r["scene+imgui us"] = [(f[1] + f[2]) / 1000 for f in frames]
            r["renderer us"] = [f[3] / 1000 for f in frames if f[5]]
            r["present us"] = [f[4] / 1000 for f in frames if f[5]]
        return r


def summary(r):
    out = [f"  CPU: process {r['process %']:.1f} % of a core, main thread {r['main %']:.1f} %"]
    if r["frames"]:
        out[0] += (f"; per frame: process {r['process ms/frame']:.3f} ms, main thread {r['main ms/frame']:.3f} ms"
                   f"; {r['passes/s']:.1f} passes/s, {r['presents/s']:.1f} presents/s")
        for key in ("scene us", "scene+imgui us", "renderer us", "present us"):
            v = r[key]
            if v:
                out.append(f"  {key[:-3]:<13} median {statistics.median(v):8.1f} us  p99 {percentile(v, 99):8.1f} us  "
                           f"max {max(v):8.1f} us  over 200 us: {sum(x > 200 for x in v)} of {len(v)}")
    else:
        out.append("  (no frame lines: a build without PLINQ_FRAME_STATS)")
    first, last = r["samples"][0][1], r["samples"][-1][1]
    out.append(f"  resident {first['Rss']:.1f} -> {last['Rss']:.1f} MB, anonymous {first['Anonymous']:.1f} -> "
               f"{last['Anonymous']:.1f} MB over {r['seconds']:.0f} s")
    out.append("  resident at the end: " + ", ".join(f"{k} {v:.1f} MB" for k, v in r["split"].items()))
    if len(r["samples"]) > 2:
        out.append("  over time (s: resident / anonymous MB): " +
                   "  ".join(f"{t:.0f}: {m['Rss']:.1f}/{m['Anonymous']:.1f}" for t, m in r["samples"]))
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", action="append", help="build folder (several: compared in turn)")
    ap.add_argument("--phases", default="idle,demo")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--settle", type=float, default=5)
    ap.add_argument("--rounds", type=int, default=1)
    ap.add_argument("--memory-every", type=float, default=5)
    ap.add_argument("--devserver", help="one devserver for every build (default: each build's own)")
    a = ap.parse_args()
    builds = [os.path.abspath(b) for b in (a.build or [os.path.join(TOP, "build/release")])]
    for b in builds:
        for f in ("src/main/quorbel-plinq", "tools/devserver/quorbel-devserver"):
            if not os.access(os.path.join(b, f), os.X_OK):
                sys.exit(f"program_cost: {os.path.join(b, f)} is missing; build first")
    if not shutil.which("Xvfb"):
        sys.exit("program_cost: Xvfb is not installed")
    work = tempfile.mkdtemp(prefix="plinq-cost.")
    display = Display(work)
    signal_handler = lambda *_: sys.exit("program_cost: stopped")
    signal.signal(signal.SIGTERM, signal_handler)
    try:
        subprocess.run([sys.executable, os.path.join(TOP, "tools/icons/make_icons.py"), "--out",
                        os.path.join(work, "icons")], check=True, stdout=subprocess.DEVNULL)
        results = {}
        for rnd in range(a.rounds):
            for phase in a.phases.split(","):
                for b in builds:
                    r = Phase(b, phase, display, work, a).measure()
                    results.setdefault((phase, b), []).append(r)
                    print(f"[round {rnd + 1}] {phase} {b}\n{summary(r)}", flush=True)
        if a.rounds > 1:
            print("\nmedians over the rounds:")
            for (phase, b), rs in results.items():
                keys = ["process %", "main %"] + (["process ms/frame", "main ms/frame", "presents/s"] if rs[0]["frames"] else [])
                print(f"{phase} {b}: " + ", ".join(f"{k} {statistics.median(r[k] for r in rs):.3f}" for k in keys))
                if rs[0]["frames"]:
                    for key in ("scene us", "scene+imgui us"):
                        print(f"    {key[:-3]}: median {statistics.median(statistics.median(r[key]) for r in rs):.1f} us,"
                              f" p99 {statistics.median(percentile(r[key], 99) for r in rs):.1f} us")
    finally:
        display.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
