#!/usr/bin/env python3
"""Kestrelbay's X11 watcher beside `xprop -spy -root _NET_ACTIVE_WINDOW`, in
one run on a private Xvfb with openbox: latency from the activation request
to the printed line, short steals caught, a 1,000-switch flood, idle CPU,
wakeups and RSS. Run by hand after a build:

    bench/x11/run_bench.py [--build-dir build] [--idle-seconds 60] [--write bench/x11/RESULTS.md]
"""
import argparse
import os
import queue
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time



class LineSource:
    """A child's stdout, each line stamped with CLOCK_MONOTONIC on arrival."""

    def __init__(self, argv, env):
        self.process = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        stdin=subprocess.DEVNULL)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in iter(self.process.stdout.readline, b""):
            self.lines.put((time.monotonic_ns(), raw.decode("utf-8", "replace").rstrip("\n")))

    def collect(self, quiet=0.15, limit=10.0):
        """Lines until none came for `quiet` seconds (or `limit` passed)."""
        got, end = [], time.monotonic() + limit
        while time.monotonic() < end:
            try:
                got.append(self.lines.get(timeout=quiet))
            except queue.Empty:
                break
        return got

    def wait_for(self, predicate, timeout=10.0):
        got, end = [], time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                item = self.lines.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                break
            got.append(item)
            if predicate(item[1]):
                return got, item
        return got, None

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()


class Driver:
    def __init__(self, path, display, env):
        self.process = subprocess.Popen([path, display], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)

    def __call__(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def stop(self):
        self.process.stdin.close()
        self.process.wait(5)


def tasks(pid):
    return [f"/proc/{pid}/task/{t}" for t in os.listdir(f"/proc/{pid}/task")]


def cpu_ns(pid):
    # schedstat counts nanoseconds on the CPU per thread; the tick-based
    # utime/stime of /proc/<pid>/stat is too coarse for an idle minute.
    return sum(int(open(t + "/schedstat").read().split()[0]) for t in tasks(pid))


def wakeups(pid):
    total = 0
    for t in tasks(pid):
        for line in open(t + "/status"):
            if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                total += int(line.split()[1])
    return total


def status(pid, key):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith(key + ":"):
            return int(line.split()[1])
    return 0


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))] if ordered else float("nan")


def start_display(log):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=[write_end], stdout=log, stderr=log)
    os.close(write_end)
    ready, _, _ = select.select([read_end], [], [], 20)
    if not ready:
        raise SystemExit("Xvfb did not start")
    number = os.read(read_end, 32).decode().strip()
    os.close(read_end)
    return server, ":" + number


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--idle-seconds", type=float, default=60.0)
    parser.add_argument("--switches", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=50)
    parser.add_argument("--write", default="")
    args = parser.parse_args()

    binary = os.path.join(args.build_dir, "bin", "kestrelbay")
    driver_path = os.path.join(args.build_dir, "bin", "x11_driver")
    for path in (binary, driver_path):
        if not os.access(path, os.X_OK):
            raise SystemExit(f"{path} is missing: build first")

    home = tempfile.mkdtemp(prefix="kestrelbay-bench-")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8", "TZ": "UTC",
           "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_DATA_HOME": os.path.join(home, "data"),
           "XDG_CACHE_HOME": os.path.join(home, "cache"), "XDG_RUNTIME_DIR": runtime,
           "XDG_DATA_DIRS": "/usr/local/share:/usr/share", "XDG_CONFIG_DIRS": "/etc/xdg"}
    log = open(os.path.join(home, "bench.log"), "w")
    server, display = start_display(log)
    env["DISPLAY"] = display
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=log, stderr=log)
    children = []
    tray = None
    try:
        drive = Driver(driver_path, display, env)
        children.append(drive)
        # A tray as in a user's session: without one Kestrelbay opens its window and takes the focus.
        tray = subprocess.Popen(["trayer", "--edge", "top", "--SetDockType", "true"], env=env, stdout=log,
                                stderr=log)
        deadline = time.monotonic() + 20
        while drive("tray") != "1":
            if time.monotonic() > deadline:
                raise SystemExit("trayer did not start")
            time.sleep(0.05)
        alpha = int(drive("map alpha Alpha"))
        beta = int(drive("map beta Beta"))
        drive(f"activate {alpha}")
        drive("sync")

        app = LineSource([binary], dict(env, QT_QPA_PLATFORM="xcb"))
        children.append(app)
        spy = LineSource(["xprop", "-spy", "-root", "_NET_ACTIVE_WINDOW"], env)
        children.append(spy)
        if app.wait_for(lambda line: line == "Kestrelbay: Monitoring started")[1] is None:
            raise SystemExit("kestrelbay did not start")
        spy.collect(quiet=0.3)
        names = {alpha: "Alpha", beta: "Beta"}
        hexes = {alpha: hex(alpha), beta: hex(beta)}

        # Latency: one switch at a time, each to the other application.
        app_ms, spy_ms = [], []
        target = beta
        for _ in range(args.switches):
            sent = int(drive(f"activate {target}"))
            _, line = app.wait_for(lambda l, n=names[target]: l.startswith("Kestrelbay: " + n), timeout=2)
            _, shown = spy.wait_for(lambda l, h=hexes[target]: l.endswith(h), timeout=2)
            if line:
                app_ms.append((line[0] - sent) / 1e6)
            if shown:
                spy_ms.append((shown[0] - sent) / 1e6)
            drive("sync")
            app.collect(quiet=0.02)
            spy.collect(quiet=0.02)
            target = alpha if target == beta else beta
        if target == beta:  # leave Alpha in front
            drive(f"activate {alpha}")
            drive("sync")
            app.collect(quiet=0.1)
            spy.collect(quiet=0.1)

        # Steals: Alpha in front, Beta takes the focus for a while, Alpha back.
        steals = {}
        for milliseconds in (0, 1, 10):
            caught_app = caught_spy = happened = 0
            for _ in range(args.rounds):
                before = int(drive(f"focused {beta}"))
                drive(f"steal {alpha} {beta} {milliseconds}")
                drive("sync")
                took = int(drive(f"focused {beta}")) > before
                happened += took
                app_lines = [l for _, l in app.collect(quiet=0.08)]
                spy_lines = [l for _, l in spy.collect(quiet=0.08)]
                caught_app += any(l.startswith("Kestrelbay: Beta") for l in app_lines)
                caught_spy += any(l.endswith(hexes[beta]) for l in spy_lines)
                if not any(l.endswith(hexes[alpha]) for l in spy_lines[-1:]):
                    drive(f"activate {alpha}")  # openbox may have left Beta in front
                    drive("sync")
                    app.collect(quiet=0.08)
                    spy.collect(quiet=0.08)
            steals[milliseconds] = (caught_app, caught_spy, happened)

        # Flood: 1,000 requests alternating, Alpha (already in front) first: 999 switches.
        drive(f"flood 1000 {alpha} {beta}")
        drive("sync")
        flood_app = [l for _, l in app.collect(quiet=0.5, limit=30)]
        flood_spy = [l for _, l in spy.collect(quiet=0.5, limit=30)]
        app_identified = sum(1 for l in flood_app if l.startswith("Kestrelbay: "))
        spy_values = [l.rsplit(" ", 1)[-1] for l in flood_spy]
        spy_identified = sum(1 for i, v in enumerate(spy_values)
                             if v in (hexes[alpha], hexes[beta]) and (i == 0 or v != spy_values[i - 1]))

        # Idle: nothing happens on the display.
        pids = {"kestrelbay": app.process.pid, "xprop": spy.process.pid}
        start = {n: (cpu_ns(p), wakeups(p)) for n, p in pids.items()}
        time.sleep(args.idle_seconds)  # the measurement interval itself
        idle = {}
        for n, p in pids.items():
            used_ms = (cpu_ns(p) - start[n][0]) / 1e6
            switches = wakeups(p) - start[n][1]
            idle[n] = (used_ms * 60.0 / args.idle_seconds, switches / args.idle_seconds,
                       status(p, "VmRSS") / 1024.0)
    finally:
        for child in reversed(children):
            child.stop()
        if tray:
            tray.terminate()
            tray.wait(5)
        wm.terminate()
        server.terminate()
        wm.wait(5)
        server.wait(5)
        shutil.rmtree(home, ignore_errors=True)

    def ms(values, p):
        return f"{percentile(values, p):.2f} ms"

    rows = [
        ("switches measured", f"{len(app_ms)} of {args.switches}", f"{len(spy_ms)} of {args.switches}"),
        ("latency p50 (request to line)", ms(app_ms, 50), ms(spy_ms, 50)),
        ("latency p99", ms(app_ms, 99), ms(spy_ms, 99)),
    ]
    for milliseconds, (caught_app, caught_spy, happened) in steals.items():
        rows.append((f"{milliseconds} ms steals caught (of {args.rounds} sent; {happened} happened per the server)",
                     f"{caught_app}", f"{caught_spy}"))
    rows += [
        ("1,000-switch flood: switches identified (of 999)", f"{app_identified}", f"{spy_identified}"),
        ("idle CPU per minute", f"{idle['kestrelbay'][0]:.2f} ms", f"{idle['xprop'][0]:.2f} ms"),
        ("idle wakeups per second (context switches)", f"{idle['kestrelbay'][1]:.2f}", f"{idle['xprop'][1]:.2f}"),
        ("RSS", f"{idle['kestrelbay'][2]:.1f} MiB", f"{idle['xprop'][2]:.1f} MiB"),
    ]
    table = ["| measure | kestrelbay | xprop -spy |", "|---|---|---|"]
    table += [f"| {a} | {b} | {c} |" for a, b, c in rows]
    report = "\n".join(table)
    print(report)
    if args.write:
        with open(args.write, "w") as out:
            out.write("# X11 watcher benchmark\n\n")
            out.write(f"One run of `bench/x11/run_bench.py` on Xvfb with openbox, {os.cpu_count()} cores; "
                      f"idle measured over {args.idle_seconds:.0f} s.\n\n")
            out.write(report + "\n")


if __name__ == "__main__":
    main()
