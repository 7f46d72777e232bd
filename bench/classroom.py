#!/usr/bin/env python3
"""A classroom on one server: N pupils' sessions on one machine, each with its own X server
(Xvfb) and session bus, the program started in all of them at once, against a stock Qt main
window of as many widgets (bench/startup_baseline main N) run the same way; for memory also
against that window showing the program's main-window texts in its face (maintext), which
tells the cost of the Japanese font and glyphs from the program's own.

  start   from the moment all N are started to the last main window's first frame (each timed
          by bench/framewatch in its session); the program's less the splash's designed 500 ms
  pss     proportional memory (Pss in /proc/PID/smaps_rollup) per session, read 5 s after the
          last first frame, with all N still running: the libraries they share are counted once
          across them
  idle    CPU per session while nobody touches them, over --idle seconds (60), in ms per second
          (the process's CPU clock: all its threads, also those that ended)

The sessions are Japanese desktops (LANG=ja_JP.UTF-8: the status bar's time shows hours and
minutes). Starts are timed over --rounds rounds (program and stock in turn), the memory and
idle figures from one more start of each, kept running.

  python3 bench/classroom.py --build build --sessions 10 [--cores 2] [--rounds 3] [--idle 60]
         [--json FILE]
  --cores 2   runs the X servers, buses and programs on two cores (taskset -c 0,1); --cpus 13,14
              names the cores instead
  --widgets N gives the stock window N widgets instead of the program's own count, to compare
              two builds of the program against the same stock window (a build whose controls
              are made of fewer widgets is otherwise measured against a smaller stock window)
"""
import argparse
import json
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SPLASH_MS = 500.0
GOALS = {"start": 1.2, "pss": 1.1}
IDLE_GOAL_MS_PER_S = 0.1


class Session:
    """One pupil's login: a private X server, runtime folder, home and session bus."""

    def __init__(self, root, index, prefix):
        self.dir = os.path.join(root, "s%d" % index)
        for d in ("runtime", "home", "config", "cache", "data"):
            os.makedirs(os.path.join(self.dir, d), mode=0o700)
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(prefix + ["Xvfb", "-displayfd", str(write), "-noreset", "-screen", "0",
                                               "1280x800x24", "-nolisten", "tcp"],
                                     pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        self.display = ":" + self._read_line(read, "the X server")
        read, write = os.pipe()
        self.bus = subprocess.Popen(prefix + ["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write],
                                    pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        self.bus_address = self._read_line(read, "the session bus")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb",
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "XDG_RUNTIME_DIR": os.path.join(self.dir, "runtime"), "HOME": os.path.join(self.dir, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.dir, "config"), "XDG_CACHE_HOME": os.path.join(self.dir, "cache"),
            "XDG_DATA_HOME": os.path.join(self.dir, "data"), "TMPDIR": self.dir,
            # A Japanese school desktop; the character type is one every system has.
            "LANG": "ja_JP.UTF-8", "LC_CTYPE": "C.UTF-8",
        }

    @staticmethod
    def _read_line(fd, what):
        deadline = time.monotonic() + 30
        got = b""
        while not got.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise RuntimeError("%s did not start within 30 s" % what)
            ready, _, _ = select.select([fd], [], [], 1)
            if ready:
                chunk = os.read(fd, 256)
                if not chunk:
                    raise RuntimeError("%s ended before it said where it listens" % what)
                got += chunk
        os.close(fd)
        return got.decode().strip()

    def close(self):
        for p in (self.bus, self.xvfb):
            p.terminate()
        for p in (self.bus, self.xvfb):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()


def start_all(args, sessions, command, frames, keep):
    """Starts command in every session at once; returns (ms to the last first frame, [pids])."""
    line = [args.framewatch, "--frames", str(frames)] + (["--keep"] if keep else []) + ["--"] + command
    began = time.monotonic()
    watches = []
    for s in sessions:
        # Into files, not pipes: a program kept running holds framewatch's output open.
        out = open(os.path.join(s.dir, "watch.out"), "w+")
        err = open(os.path.join(s.dir, "watch.err"), "w+")
        watches.append((time.monotonic(), out, err,
                        subprocess.Popen(args.prefix + line, cwd=args.out, env=s.env, stdout=out, stderr=err)))
    last, pids, failed = 0.0, [], None
    for launched, outf, errf, w in watches:
        w.wait(timeout=120)
        outf.seek(0)
        errf.seek(0)
        out, err = outf.read(), errf.read()
        outf.close()
        errf.close()
        if w.returncode != 0:
            failed = "framewatch ended with %d in a session: %s" % (w.returncode, err.strip() or "(no message)")
        frame_ms = 0.0
        for l in out.splitlines():
            parts = l.split()
            if parts[0] == "frame" and int(parts[1]) == frames:
                frame_ms = float(parts[2])
            elif parts[0] == "pid":
                pids.append(int(parts[1]))
        last = max(last, (launched - began) * 1000.0 + frame_ms)
    if failed:
        end(pids)
        raise StartFailed(failed)
    return last, pids


class StartFailed(RuntimeError):
    pass


def retried(args, what, *a):
    """On a machine shared with other X servers and clients, a start now and then loses its
    frame: the whole start of all sessions is then made again (at most three times), and counted."""
    for attempt in range(4):
        try:
            return what(args, *a)
        except StartFailed as e:
            if attempt == 3:
                raise
            args.retries.append(str(e))


def memory_kib(pid):
    """Pss and the private part (Private_Clean + Private_Dirty, what the session alone holds)."""
    got = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for l in f:
            key, _, rest = l.partition(":")
            if key in ("Pss", "Private_Clean", "Private_Dirty"):
                got[key] = int(rest.split()[0])
    return got["Pss"], got["Private_Clean"] + got["Private_Dirty"]


def cpu_ns(pid):
    # The process's CPU clock: all its threads' time on a CPU, those that have ended included
    # (the sum over /proc/PID/task falls when an idle pool thread ends), to the nanosecond.
    return time.clock_gettime_ns(((~pid) << 3) | 2)


def end(pids):
    for p in pids:
        try:
            os.kill(p, signal.SIGKILL)
        except ProcessLookupError:
            pass
    for p in pids:
        while os.path.exists("/proc/%d" % p):
            try:
                if os.waitpid(p, os.WNOHANG)[0] == p:
                    break
            except ChildProcessError:
                pass  # not ours (framewatch started it): gone once /proc says so
            time.sleep(0.01)


def kept_run(args, sessions, command, frames):
    """One more start, kept running: memory and idle CPU per session."""
    _, pids = start_all(args, sessions, command, frames, True)
    try:
        time.sleep(5)
        memory = [memory_kib(p) for p in pids]
        before = [cpu_ns(p) for p in pids]
        t0 = time.monotonic()
        time.sleep(args.idle)
        seconds = time.monotonic() - t0
        idle = [(cpu_ns(p) - b) / 1e6 / seconds for p, b in zip(pids, before)]
        return {"pss": statistics.mean(m[0] for m in memory), "private": statistics.mean(m[1] for m in memory),
                "idle": statistics.mean(idle), "idle_max": max(idle)}
    finally:
        end(pids)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--sessions", type=int, default=10)
    ap.add_argument("--cores", type=int, default=0)
    ap.add_argument("--cpus", help="a list of CPUs for taskset instead of the first --cores (as 13,14)")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--idle", type=float, default=60.0)
    ap.add_argument("--widgets", type=int, help="the stock window's widgets (default: as many as the program's)")
    ap.add_argument("--json")
    args = ap.parse_args()
    for tool in ("Xvfb", "dbus-daemon", "taskset"):
        if not shutil.which(tool):
            sys.exit("classroom.py: %s is not installed (bash scripts/deps.sh test)" % tool)
    bench = os.path.abspath(os.path.join(args.build, "bench"))
    args.out = os.path.abspath(os.path.join(args.build, "out"))
    args.framewatch = os.path.join(bench, "framewatch")
    for p in (args.framewatch, os.path.join(bench, "startup_baseline"), os.path.join(bench, "startup_probe")):
        if not os.access(p, os.X_OK):
            sys.exit("classroom.py: %s is not built: build the benchmarks first (./test.sh, or "
                     "bash scripts/deps.sh test && cmake --build %s)" % (p, args.build))
    if args.cpus:
        args.prefix = ["taskset", "-c", args.cpus]
        args.cores = len(os.sched_getaffinity(0) & set(int(c) for c in args.cpus.split(",")))
    else:
        args.prefix = ["taskset", "-c", "0-%d" % (args.cores - 1)] if args.cores else []
    args.retries = []
    widgets = int(subprocess.run([os.path.join(bench, "startup_probe"), "count"], cwd=args.out,
                                 env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
                                 capture_output=True, text=True, check=True).stdout)
    programWidgets = widgets
    if args.widgets:
        widgets = args.widgets
    program = [os.path.join(args.out, "miretona")]
    stock = [os.path.join(bench, "startup_baseline"), "main", str(widgets)]
    root = tempfile.mkdtemp(prefix="classroom-")
    texts = os.path.join(root, "main.texts")
    with open(texts, "w") as f:
        f.write(subprocess.run([os.path.join(bench, "startup_probe"), "texts"], cwd=args.out,
                               env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
                               capture_output=True, text=True, check=True).stdout)
    stocktext = [os.path.join(bench, "startup_baseline"), "maintext", str(widgets), texts]

    sessions = []
    try:
        for i in range(args.sessions):
            sessions.append(Session(root, i, args.prefix))
        starts = {"program": [], "stock": []}
        for r in range(args.rounds):
            t, _ = retried(args, start_all, sessions, program, 2, False)
            starts["program"].append(t - SPLASH_MS)
            t, _ = retried(args, start_all, sessions, stock, 1, False)
            starts["stock"].append(t)
            print("round %d of %d: program %.0f ms (less the splash), stock %.0f ms" % (
                r + 1, args.rounds, starts["program"][-1], starts["stock"][-1]), file=sys.stderr)
        kept = {"program": retried(args, kept_run, sessions, program, 2),
                "stock": retried(args, kept_run, sessions, stock, 1),
                "stocktext": retried(args, kept_run, sessions, stocktext, 1)}
    finally:
        for s in sessions:
            s.close()
        shutil.rmtree(root, ignore_errors=True)

    start = {k: statistics.median(v) for k, v in starts.items()}
    result = {"retries": args.retries, "sessions": args.sessions, "cores": args.cores or os.cpu_count(), "widgets": widgets,
              "program_widgets": programWidgets, "start_ms": start, "start_rounds": starts, "kept": kept}
    print("%d sessions, %s, %d widgets (stock window: %d), %d rounds, idle over %.0f s" % (
        args.sessions, ("%d cores (taskset)" % args.cores) if args.cores else "all %d cores" % os.cpu_count(),
        programWidgets, widgets, args.rounds, args.idle))
    print("all main windows' first frames  program %.0f ms (less 500 ms splash)  stock %.0f ms  ratio %.2f"
          "  (goal <= %.2f; rounds: %s / %s)" % (
              start["program"], start["stock"], start["program"] / start["stock"], GOALS["start"],
              " ".join("%.0f" % v for v in starts["program"]), " ".join("%.0f" % v for v in starts["stock"])))
    print("PSS per session                 program %.0f KiB  stock %.0f KiB  ratio %.2f  (goal <= %.2f)" % (
        kept["program"]["pss"], kept["stock"]["pss"], kept["program"]["pss"] / kept["stock"]["pss"], GOALS["pss"]))
    print("private memory per session      program %.0f KiB  stock %.0f KiB  ratio %.2f" % (
        kept["program"]["private"], kept["stock"]["private"], kept["program"]["private"] / kept["stock"]["private"]))
    print("PSS, stock showing the program's main-window texts in its face: %.0f KiB (program over it %.2f)" % (
        kept["stocktext"]["pss"], kept["program"]["pss"] / kept["stocktext"]["pss"]))
    if args.retries:
        print("starts of all sessions made again after a failure: %d (%s)" % (len(args.retries), args.retries[0]))
    print("idle CPU per session            program %.3f ms/s (most %.3f)  stock %.3f ms/s  (goal <= %.1f ms/s)" % (
        kept["program"]["idle"], kept["program"]["idle_max"], kept["stock"]["idle"], IDLE_GOAL_MS_PER_S))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()
