#!/usr/bin/env python3
"""Start-up and first openings, timed the way a user sees them (run through bench/startup.sh).

Each round starts, in turn, the program and its baselines, each as a whole new process under a
real X server, and times with bench/framewatch (an X client beside them) the moment a window's
first frame reaches the server:
  splash      fork to the splash's first frame                   vs fork to a bare Qt window's
  splashtext  the same                                            vs fork to the first frame of a
                                                                     bare window showing the
                                                                     splash's two texts
  main        fork to the main window's first frame, less the     vs fork to a plain main window
              splash's designed 500 ms                               of as many widgets
  quiz        click on "４ヒントクイズ" to the quiz's first frame   vs click to a modal bare dialog
  practice    click on "暗記練習" to the practice window's            of the same widgets
              first frame                                            (bench/bare.h)
  memory      peak resident memory up to the main window's first   vs the plain main window's,
              frame                                                  up to its first frame
  memorytext  the same                                            vs the same main window, its
                                                                     labels showing the program's
                                                                     main-window texts in its face
Ratios are taken pair by pair within a round (program over the baseline started next to it), and
each figure is given as the median of those ratios with their range.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys

SPLASH_MS = 500.0
GOALS = {"splash": 1.1, "splashtext": None, "main": 1.05, "quiz": 1.2, "practice": 1.2, "memory": 1.05,
         "memorytext": None}
# Inside the main window (its top-left corner), in pixels: the middle of each button, under a
# menu bar of 18 to 30 pixels.
CLICK = {"quiz": (180, 392 + 24 + 12), "practice": (68, 392 + 24 + 12)}


def watch(args, frames, command, click=None):
    line = [args.framewatch, "--frames", str(frames)]
    if click:
        line += ["--click", str(click[0]), str(click[1]), str(click[2])]
    for attempt in range(4):
        out = subprocess.run(line + ["--"] + args.prefix + command, capture_output=True, text=True, timeout=60)
        if out.returncode == 0:
            break
        # On a machine shared with other X clients and servers a start now and then fails to
        # connect or loses its frame; that run is dropped and started again, and counted.
        args.retries.append("%s: %s" % (" ".join(command), out.stderr.strip()))
    else:
        raise RuntimeError("framewatch failed: %s\n%s" % (" ".join(command), out.stderr))
    found = []
    for l in out.stdout.splitlines():
        m = re.match(r"frame (\d+) ([\d.]+) (\d+)x(\d+)(?: click ([\d.]+))?(?: peak (-?\d+))?", l)
        if m:
            found.append({"fork": float(m.group(2)), "size": (int(m.group(3)), int(m.group(4))),
                          "click": float(m.group(5)) if m.group(5) else None,
                          "peak": float(m.group(6)) if m.group(6) else None})
    return found


def program_run(args, program, kind):
    # splash, main window, then the study window opened by a click on the main window
    os.chdir(os.path.dirname(program))  # the program's own folder, as when it really starts
    if not kind:
        f = watch(args, 2, [program])
        return {"splash": f[0]["fork"], "main": f[1]["fork"] - SPLASH_MS, "memory": f[1]["peak"]}
    f = watch(args, 3, [program], (2,) + CLICK[kind])
    return {"splash": f[0]["fork"], "main": f[1]["fork"] - SPLASH_MS, kind: f[2]["click"], "memory": f[1]["peak"]}


def baseline_run(args, kind):
    if not kind:
        f = watch(args, 1, [args.baseline, "main", str(args.widgets), args.blueprints["quiz"]])
        return {"main": f[0]["fork"], "memory": f[0]["peak"]}
    f = watch(args, 2, [args.baseline, "main", str(args.widgets), args.blueprints[kind]], (1,) + CLICK[kind])
    return {"main": f[0]["fork"], kind: f[1]["click"], "memory": f[0]["peak"]}


def bare_run(args):
    return {"splash": watch(args, 1, [args.baseline, "bare"])[0]["fork"],
            "splashtext": watch(args, 1, [args.baseline, "text"])[0]["fork"],
            "memorytext": watch(args, 1, [args.baseline, "maintext", str(args.widgets), args.texts])[0]["peak"]}


def summary(pairs):
    ratios = sorted(p / b for p, b in pairs)
    progs = sorted(p for p, _ in pairs)
    bases = sorted(b for _, b in pairs)
    return {"median": statistics.median(ratios), "low": ratios[0], "high": ratios[-1],
            "program": statistics.median(progs), "baseline": statistics.median(bases), "n": len(ratios)}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=15)
    ap.add_argument("--prefix", default="", help="command put before every program and baseline")
    ap.add_argument("--json", help="write the raw figures here")
    ap.add_argument("--compare", metavar="OUT", action="append", default=[],
                    help="also time the program in this output folder (another build), in the same rounds")
    ap.add_argument("--no-openings", action="store_true",
                    help="start-up only: splash, main window and memory, no study window opened")
    args = ap.parse_args()
    bench = os.path.abspath(os.path.join(args.build, "bench"))
    out = os.path.abspath(os.path.join(args.build, "out"))
    args.prefix = args.prefix.split()
    args.retries = []
    args.framewatch = os.path.join(bench, "framewatch")
    programs = [("this build", os.path.join(out, "miretona"))]
    programs += [(os.path.abspath(o), os.path.join(os.path.abspath(o), "miretona")) for o in args.compare]
    args.baseline = os.path.join(bench, "startup_baseline")
    probe = os.path.join(bench, "startup_probe")
    os.chdir(out)
    args.widgets = int(subprocess.run([probe, "count"], capture_output=True, text=True).stdout)
    tmp = os.environ.get("TMPDIR", "/tmp")
    args.texts = os.path.join(tmp, "miretona-main.texts")
    with open(args.texts, "w") as f:
        f.write(subprocess.run([probe, "texts"], capture_output=True, text=True, check=True).stdout)
    args.blueprints = {}
    for kind in ("quiz", "practice"):
        path = os.path.join(tmp, "miretona-%s.blueprint" % kind)
        with open(path, "w") as f:
            f.write(subprocess.run([probe, "blueprint", kind], capture_output=True, text=True, check=True).stdout)
        args.blueprints[kind] = path

    pairs = {name: {k: [] for k in GOALS} for name, _ in programs}
    for r in range(args.rounds):
        for kind in ((None,) if args.no_openings else ("quiz", "practice")):
            for name, program in programs:
                p = program_run(args, program, kind)
                s = bare_run(args)
                b = baseline_run(args, kind)
                got = pairs[name]
                got["splash"].append((p["splash"], s["splash"]))
                got["splashtext"].append((p["splash"], s["splashtext"]))
                got["main"].append((p["main"], b["main"]))
                if kind:
                    got[kind].append((p[kind], b[kind]))
                got["memory"].append((p["memory"], b["memory"]))
                got["memorytext"].append((p["memory"], s["memorytext"]))
        print("round %d of %d done" % (r + 1, args.rounds), file=sys.stderr)

    print("widgets in the main window: %d; %d rounds%s" % (args.widgets, args.rounds,
          (", under: " + " ".join(args.prefix)) if args.prefix else ""))
    if args.retries:
        print("runs started again after a failure: %d (%s)" % (len(args.retries), args.retries[0]))
    result = {}
    for name, _ in programs:
        result[name] = {k: summary(v) for k, v in pairs[name].items() if v}
        report(name, result[name])
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"pairs": pairs, "summary": result}, f, indent=1)


def report(name, result):
    print("--- %s" % name)
    names = {"splash": "splash first frame vs bare window",
             "splashtext": "splash first frame vs bare window of its texts",
             "main": "main window less 500 ms vs plain main window",
             "quiz": "quiz first opening vs bare dialog",
             "practice": "practice first opening vs bare dialog",
             "memory": "peak memory vs plain main window",
             "memorytext": "peak memory vs plain main window of its texts"}
    for k, v in result.items():
        unit = "KiB" if k.startswith("memory") else "ms"
        goal = (", goal <= %.2f" % GOALS[k]) if GOALS[k] else ""
        print("%-48s %s %.2f [%.2f-%.2f]  (%.1f %s vs %.1f %s%s)" % (
            names[k], "ratio", v["median"], v["low"], v["high"], v["program"], unit, v["baseline"], unit, goal))


if __name__ == "__main__":
    main()
