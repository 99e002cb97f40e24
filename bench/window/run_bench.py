#!/usr/bin/env python3
"""The events window's cost while it stays open: the real binary with 200
events recorded and its events window open, idle for a minute, its CPU time
and wakeups (context switches) from the per-thread counters of /proc, beside
a baseline binary (one that sets the whole text on every tick) measured in
the same run, on Xvfb with openbox and on headless sway. Runs alternate
between the two binaries; medians are quoted. bench/window/run builds both
and runs this, as root (sway itself runs as nobody):

    bench/window/run_bench.py --baseline OLD_BINARY [--build-dir build] [--desktops x11 sway]
                              [--runs 3] [--idle-seconds 60] [--write FILE] [--json FILE]

Goal: at most 20 ms of CPU a minute with 200 unchanged events.
"""
import argparse
import os
import queue
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "scripts", "lib"))
from bench_report import write_json  # noqa: E402
from bench_sessions import SwaySession, X11Session  # noqa: E402
from waiting import wait_for  # noqa: E402

EVENTS = 200
TITLE = "Kestrelbay - Focus Monitor"
SESSIONS = {"x11": X11Session, "sway": SwaySession}


def counters(pid):
    """Per thread: ns on the CPU (schedstat) and context switches. Qt's pool
    threads end after 30 s without work: summed over the threads alive at
    each end, one that ended would count as negative use. Here a thread
    counts from the start, or its birth, to the end; one that ended in
    between (an idle pool thread) counts nothing."""
    found = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as stat, open(f"/proc/{pid}/task/{tid}/status") as status:
                ns = int(stat.read().split()[0])
                switches = sum(int(line.split()[1]) for line in status
                               if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")))
        except FileNotFoundError:  # the thread ended meanwhile
            continue
        found[tid] = (ns, switches)
    return found


def used_since(start, end):
    """CPU ns and switches since `start`, of the threads alive at the end."""
    return tuple(sum(now[i] - start.get(tid, (0, 0))[i] for tid, now in end.items()) for i in (0, 1))


def open_window(desktop, session, binary, env):
    """As a user would: a left click on the tray icon under X11; on sway a
    second start, which hands the request to the running instance over D-Bus."""
    if desktop == "x11":
        x, y = session.desktop.tray_icon("kestrelbay")
        session.desktop.xdotool("mousemove", str(x), str(y), "click", "1")
        return lambda: session.desktop.xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$", check=False)
    subprocess.run([binary], env=env, check=True, timeout=30, capture_output=True)
    return lambda: f'"name": "{TITLE}"' in subprocess.run(
        ["swaymsg", "-s", env["SWAYSOCK"], "-t", "get_tree"], env=env, capture_output=True, text=True).stdout


def measure(desktop, binary, window_open, args):
    """CPU ms a minute and wakeups a second of one idle spell, with the window
    open or never opened."""
    session = SESSIONS[desktop](args.build_dir)
    try:
        env = session.start()
        lines = queue.Queue()
        app = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               bufsize=1)
        threading.Thread(target=lambda: [lines.put(line.rstrip("\n")) for line in app.stdout], daemon=True).start()
        try:
            if lines.get(timeout=30) != "Kestrelbay: Monitoring started":
                raise SystemExit(f"{binary} did not start")
            session.started()
            for done in range(1, EVENTS + 1):
                expected = "Kestrelbay: " + session.switch(done)
                if lines.get(timeout=10).removesuffix(" *") != expected:
                    raise SystemExit(f"switch {done} was not recorded as {expected!r}")
            if window_open:
                wait_for(open_window(desktop, session, binary, env), 15, "the events window")
            # The first tick and anything the opening set off are over.
            time.sleep(3)
            load = os.getloadavg()[0]
            start = counters(app.pid)
            time.sleep(args.idle_seconds)  # the measurement interval itself
            ns, switches = used_since(start, counters(app.pid))
            used, woken = ns / 1e6 * 60 / args.idle_seconds, switches / args.idle_seconds
            if app.poll() is not None:
                raise SystemExit(f"{binary} ended during the idle minute")
            return used, woken, load
        finally:
            app.terminate()
            app.wait(10)
    finally:
        session.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--baseline", required=True, help="a kestrelbay binary that sets the whole text each tick")
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--desktops", nargs="+", choices=sorted(SESSIONS), default=["x11", "sway"])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--idle-seconds", type=float, default=60.0)
    parser.add_argument("--write", default="")
    parser.add_argument("--json", default="", help="also write every run's figures there, as JSON")
    args = parser.parse_args()
    built = os.path.join(args.build_dir, "bin", "kestrelbay")
    # What the window costs beside what the process costs without it.
    variants = {"this build": (built, True), "baseline": (args.baseline, True), "window closed": (built, False)}
    for path in (built, args.baseline):
        if not os.access(path, os.X_OK):
            raise SystemExit(f"{path} is missing: build first")

    results = {}
    for run in range(args.runs):
        for desktop in args.desktops:
            for name, (binary, window_open) in variants.items():
                # A shared, loaded machine now and then loses a desktop
                # while it starts (a tray host that never shows up): try again.
                for attempt in range(3):
                    try:
                        used, woken, load = measure(desktop, binary, window_open, args)
                        break
                    except (TimeoutError, ValueError, OSError) as error:
                        print(f"run {run + 1} {desktop} {name}: {error}; starting again", flush=True)
                else:
                    raise SystemExit(f"{desktop} did not start three times")
                results.setdefault((desktop, name), []).append((used, woken, load))
                print(f"run {run + 1} {desktop:4} {name:13} CPU {used:7.1f} ms/min  wakeups {woken:6.2f}/s  "
                      f"load {load:.1f}", flush=True)

    def median(desktop, name, index):
        return statistics.median(row[index] for row in results[(desktop, name)])

    table = ["| desktop | measure | window open | baseline, window open | window closed | load average |",
             "|---|---|---|---|---|---|"]
    for desktop in args.desktops:
        loads = [row[2] for name in variants for row in results[(desktop, name)]]
        label = SESSIONS[desktop].label
        for index, measure_name, unit, digits in ((0, "CPU a minute", " ms", 1), (1, "wakeups a second", "", 2)):
            cells = " | ".join(f"{median(desktop, name, index):.{digits}f}{unit}" for name in variants)
            table.append(f"| {label} | {measure_name} | {cells} | {statistics.median(loads):.1f} "
                         f"({min(loads):.1f}–{max(loads):.1f}) |")
    report = "\n".join(table)
    print()
    print(report)
    if args.write:
        with open(args.write, "w") as out:
            out.write("# Events window, open and idle\n\n")
            out.write(f"`bench/window/run_bench.py`: the real binary with {EVENTS} events recorded and its events "
                      f"window open, idle for {args.idle_seconds:.0f} s, beside the baseline binary and beside this "
                      f"build with the window never opened; medians of "
                      f"{args.runs} runs each, the three alternating, on {os.cpu_count()} shared cores "
                      f"(load average: median, lowest and highest at the start of the measurements). CPU time "
                      f"is the sum of every thread's `schedstat`; wakeups are every thread's voluntary and "
                      f"involuntary context switches.\n\n")
            out.write(report + "\n")
    # Per desktop and binary, one [CPU ms a minute, wakeups a second, load] per run, in the order run.
    write_json(args.json, {"settings": {"runs": args.runs, "idle_seconds": args.idle_seconds, "events": EVENTS},
                           "desktops": {SESSIONS[d].label: {name: results[(d, name)] for name in variants}
                                        for d in args.desktops}})


if __name__ == "__main__":
    main()
