#!/usr/bin/env python3
"""A long run of the real binary on a private X desktop (Xvfb, openbox and a
tray): 100,000 application switches, one at a time, each waited for on
Kestrelbay's standard output, with its resident memory, open file
descriptors and the X server's resources for its connections sampled along
the way. Run by hand after a build (bench/soak/run builds and installs first):

    bench/soak/run_soak.py [--build-dir build] [--switches 100000] [--every 10000] [--write bench/soak/RESULTS.md]

Goals: RSS within 1 MiB of its value after the first 1,000 switches, no
growth in descriptors or X resources, every switch printed.
"""
import argparse
import os
import queue
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
from virtual_desktop import VirtualDesktop  # noqa: E402

# Per-client counts that xrestop prints; the byte totals are estimates, shown beside them.
X_COUNTS = ("windows", "GCs", "fonts", "pixmaps", "pictures", "glyphsets", "colormaps", "passive grabs",
            "cursors", "unknowns")


class Driver:
    """tests/x11's x11_driver: maps stand-in windows and activates them through openbox."""

    def __init__(self, path, desktop):
        self.process = desktop.spawn([path, desktop.display], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)

    def __call__(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()


def x_clients(desktop):
    """res_base -> {count name: value} for every client of the X server."""
    out = desktop.run(["xrestop", "-b", "-m", "1"], timeout=30).stdout
    clients, current = {}, None
    for line in out.splitlines():
        if not line.startswith("\t"):
            current = None
            continue
        key, _, value = line.strip().partition(":")
        key, value = key.strip(), value.strip().lstrip("~")
        if key == "res_base":
            current = clients.setdefault(int(value, 16) if value.startswith("0x") else int(value), {})
        elif current is not None and key in X_COUNTS + ("total bytes",):
            current[key] = int(value)
    return clients


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def sample(desktop, pid, ours, done, seconds):
    clients = x_clients(desktop)
    counts = {key: sum(clients.get(base, {}).get(key, 0) for base in ours) for key in X_COUNTS}
    return {
        "switches": done,
        "seconds": seconds,
        "rss_kib": status_kib(pid, "VmRSS"),
        "fds": len(os.listdir(f"/proc/{pid}/fd")),
        "x_resources": sum(counts.values()),
        "x_bytes": sum(clients.get(base, {}).get("total bytes", 0) for base in ours),
        "x_detail": counts,
        "connections": sum(1 for base in ours if base in clients),
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--switches", type=int, default=100000)
    parser.add_argument("--every", type=int, default=10000)
    parser.add_argument("--write", default="")
    args = parser.parse_args()

    binary = os.path.join(args.build_dir, "bin", "kestrelbay")
    driver_path = os.path.join(args.build_dir, "bin", "x11_driver")
    for path in (binary, driver_path):
        if not os.access(path, os.X_OK):
            raise SystemExit(f"{path} is missing: build first")

    desktop = VirtualDesktop(width=800, height=600, tray=True).start()
    try:
        drive = Driver(driver_path, desktop)
        names = {}
        for instance, name in (("alpha", "Alpha"), ("beta", "Beta"), ("gamma", "Gamma")):
            names[int(drive(f"map {instance} {name}"))] = name
        windows = list(names)
        drive(f"activate {windows[0]}")
        drive("sync")

        # Our connections are the clients that appear when Kestrelbay starts.
        before = set(x_clients(desktop))
        lines = queue.Queue()
        stderr_path = os.path.join(desktop.home, "kestrelbay.stderr")
        with open(stderr_path, "w") as stderr:
            app = desktop.spawn([binary], env=desktop.env(LANG="C.UTF-8", TZ="UTC"), stdout=subprocess.PIPE,
                                stderr=stderr, text=True, bufsize=1)

        def read():
            for line in app.stdout:
                lines.put(line.rstrip("\n"))
            lines.put(None)

        threading.Thread(target=read, daemon=True).start()
        if lines.get(timeout=30) != "Kestrelbay: Monitoring started":
            raise SystemExit("Kestrelbay did not start")
        desktop.wait_for(lambda: desktop.tray_icon("kestrelbay"), 30, "the tray icon to dock")
        ours = set(x_clients(desktop)) - before

        samples, missed, wrong = [], 0, []
        started = time.monotonic()
        current = 0
        for done in range(1, args.switches + 1):
            # Round robin over three applications: every request is a switch.
            current = (current + 1) % len(windows)
            target = windows[current]
            drive(f"activate {target}")
            try:
                line = lines.get(timeout=10)
            except queue.Empty:
                line = ""
            expected = f"Kestrelbay: {names[target]}"
            if line is None:
                raise SystemExit(f"Kestrelbay ended after {done - 1} switches; see {stderr_path}")
            if not line:
                missed += 1
            elif line.removesuffix(" *") != expected:
                wrong.append((done, line, expected))
            if done == 1000 or done % args.every == 0:
                row = sample(desktop, app.pid, ours, done, time.monotonic() - started)
                samples.append(row)
                print(f"{done:>7} switches  {row['seconds']:7.0f} s  RSS {row['rss_kib'] / 1024:6.2f} MiB  "
                      f"fds {row['fds']:3}  X resources {row['x_resources']:4} (~{row['x_bytes']} bytes, "
                      f"{row['connections']} connections)  missed {missed}  wrong {len(wrong)}", flush=True)
        app.terminate()
        app.wait(10)
    finally:
        desktop.stop()

    base = samples[0]
    worst = max(abs(row["rss_kib"] - base["rss_kib"]) for row in samples)
    printed = args.switches - missed - len(wrong)
    verdicts = [
        ("every switch printed, in order", f"{printed:,} of {args.switches:,}", printed == args.switches),
        ("RSS within 1 MiB of its value after 1,000 switches", f"largest change {worst / 1024:.2f} MiB",
         worst <= 1024),
        ("no growth in open descriptors", f"{base['fds']} → {samples[-1]['fds']}",
         max(row["fds"] for row in samples) <= base["fds"]),
        ("no growth in X resources", f"{base['x_resources']} → {samples[-1]['x_resources']}",
         max(row["x_resources"] for row in samples) <= base["x_resources"]),
    ]
    table = ["| switches | elapsed | RSS | open fds | X resources (count, bytes) |", "|---|---|---|---|---|"]
    for row in samples:
        table.append(f"| {row['switches']:,} | {row['seconds']:.0f} s | {row['rss_kib'] / 1024:.2f} MiB | "
                     f"{row['fds']} | {row['x_resources']}, ~{row['x_bytes']:,} B |")
    goals = ["| goal | measured | met |", "|---|---|---|"]
    goals += [f"| {what} | {value} | {'yes' if ok else 'NO'} |" for what, value, ok in verdicts]
    detail = ", ".join(f"{key} {value}" for key, value in samples[-1]["x_detail"].items() if value)
    report = "\n".join(table) + "\n\n" + "\n".join(goals) + f"\n\nX resources at the end, by kind: {detail}.\n"
    for done, line, expected in wrong[:10]:
        report += f"\nswitch {done}: printed {line!r}, expected {expected!r}"
    print()
    print(report)
    if args.write:
        with open(args.write, "w") as out:
            out.write("# Soak: 100,000 application switches\n\n")
            out.write(f"One run of `bench/soak/run_soak.py` on Xvfb with openbox and trayer, {os.cpu_count()} "
                      f"cores shared with other work, build `{args.build_dir}`; samples after 1,000 switches "
                      f"and every {args.every:,}. The X resources are those of Kestrelbay's "
                      f"{samples[0]['connections']} connections (its watcher's and Qt's), per `xrestop -b`.\n\n")
            out.write(report)
    return 0 if all(ok for _, _, ok in verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())
