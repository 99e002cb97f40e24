#!/usr/bin/python3
"""A long run of the real binary on a private desktop: 100,000 application
switches, one at a time, each waited for on Kestrelbay's standard output,
with its resident memory and open file descriptors sampled along the way,
and the X server's resources for its connections (X11) or the compositor's
memory (sway). Run by hand after a build (bench/soak/run builds and installs
first; the sway soak runs as root, sway itself as nobody):

    bench/soak/run_soak.py [--desktop x11|sway] [--build-dir build] [--switches 100000] [--every 10000]
                           [--write bench/soak/RESULTS.md]

Goals: RSS within 1 MiB of its value after the first 1,000 switches, no
growth in descriptors or X resources, every switch printed.
"""
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
from bench_env import argument_parser, built_programs, clean_env  # noqa: E402
from bench_report import table  # noqa: E402
from headless_sway import HeadlessSway  # noqa: E402
from line_source import LineSource  # noqa: E402
from private_bus import PrivateBus  # noqa: E402
from sampling import open_fds, status_kib  # noqa: E402
from sway_ipc import SwayIpc, focus_command  # noqa: E402
from virtual_desktop import VirtualDesktop  # noqa: E402
from wayland_client import WaylandTestClient  # noqa: E402
from x11_driver import X11Driver  # noqa: E402

# Per-client counts that xrestop prints; the byte totals are estimates, shown beside them.
X_COUNTS = ("windows", "GCs", "fonts", "pixmaps", "pictures", "glyphsets", "colormaps", "passive grabs",
            "cursors", "unknowns")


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


def next_line(source, timeout):
    """Kestrelbay's next line; "" when none came in time, None once its output has ended."""
    try:
        return source.get(timeout)[1]
    except queue.Empty:
        return ""
    except EOFError:
        return None


def sample(pid, done, seconds):
    return {"switches": done, "seconds": seconds, "rss_kib": status_kib(pid, "VmRSS"), "fds": open_fds(pid)}


class X11Session:
    """Xvfb, openbox and trayer; three stand-in windows activated through openbox."""

    label = "Xvfb with openbox and trayer"

    def __init__(self, build_dir):
        (self.driver_path,) = built_programs(build_dir, "x11_driver")
        self.desktop = self.drive = None

    def start(self):
        self.desktop = VirtualDesktop(width=800, height=600, tray=True).start()
        self.drive = X11Driver(self.driver_path, self.desktop.display, self.desktop.env(),
                               stderr=subprocess.DEVNULL)
        self.names = {}
        for instance, name in (("alpha", "Alpha"), ("beta", "Beta"), ("gamma", "Gamma")):
            self.names[int(self.drive(f"map {instance} {name}"))] = name
        self.windows = list(self.names)
        self.drive(f"activate {self.windows[0]}")
        self.drive("sync")
        self.before = set(x_clients(self.desktop))
        self.home = self.desktop.home
        return self.desktop.env(LANG="C.UTF-8", TZ="UTC")

    def started(self):
        self.desktop.wait_for(lambda: self.desktop.tray_icon("kestrelbay"), 30, "the tray icon to dock")
        # Our connections are the clients that appeared when Kestrelbay started.
        self.ours = set(x_clients(self.desktop)) - self.before

    def switch(self, index):
        target = self.windows[index % len(self.windows)]
        self.drive(f"activate {target}")
        return self.names[target]

    def sample(self, pid):
        clients = x_clients(self.desktop)
        counts = {key: sum(clients.get(base, {}).get(key, 0) for base in self.ours) for key in X_COUNTS}
        return {
            "resources": sum(counts.values()),
            "resources_text": f"{sum(counts.values())}, ~{sum(clients.get(b, {}).get('total bytes', 0) for b in self.ours):,} B",
            "detail": counts,
            "connections": sum(1 for base in self.ours if base in clients),
        }

    resources_heading = "X resources (count, bytes)"
    resources_goal = "no growth in X resources"

    def notes(self, samples):
        detail = ", ".join(f"{key} {value}" for key, value in samples[-1]["detail"].items() if value)
        return (f"The X resources are those of Kestrelbay's {samples[0]['connections']} connections (its "
                f"watcher's and Qt's), per `xrestop -b`.", f"X resources at the end, by kind: {detail}.")

    def stop(self):
        if self.drive:
            self.drive.stop()
        if self.desktop:
            self.desktop.stop()


class SwaySession:
    """Headless sway (as nobody) with a tray watcher on a private bus; three
    toplevels of tests/wayland's client, focused through sway's IPC."""

    label = "headless sway with a D-Bus tray watcher"

    def __init__(self, build_dir):
        (self.client_path,) = built_programs(build_dir, "wayland_test_client")
        self.children = []
        self.sway = HeadlessSway()
        self.home = tempfile.mkdtemp(prefix="kestrelbay-soak-")

    def start(self):
        if os.geteuid() != 0:
            raise SystemExit("the sway soak runs as root: sway itself runs as nobody")
        self.sway.start()
        env = dict(clean_env(self.home, self.sway.runtime), WAYLAND_DISPLAY=self.sway.display,
                   XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="sway", SWAYSOCK=self.sway.ipc,
                   QT_QPA_PLATFORM="wayland")
        tray = PrivateBus()
        self.children.append(tray)
        tray.start_watcher()
        env["DBUS_SESSION_BUS_ADDRESS"] = tray.address
        self.client = WaylandTestClient(self.client_path, env)
        self.children.append(self.client)
        self.names = ["Alpha", "Beta", "Gamma"]
        for name in self.names:
            self.client.open(name.lower(), name)
        self.client.ignore_output()
        self.ipc = SwayIpc(self.sway.ipc)
        self.ipc.run(focus_command(self.names[0]))
        return env

    def started(self):
        pass

    def switch(self, index):
        name = self.names[index % len(self.names)]
        self.ipc.run(focus_command(name))
        return name

    def sample(self, pid):
        # Our side of the Wayland and D-Bus connections shows in our own
        # descriptors and memory; sway's memory shows what it keeps for us.
        sway_rss = status_kib(self.sway.process.pid, "VmRSS")
        return {"resources": sway_rss, "resources_text": f"{sway_rss / 1024:.2f} MiB",
                "threads": len(os.listdir(f"/proc/{pid}/task"))}

    resources_heading = "sway's RSS"
    resources_goal = None

    def notes(self, samples):
        return (f"sway {sway_version()} runs as nobody with the pixman renderer; Kestrelbay is a Qt Wayland "
                f"client with its icon on a private bus's StatusNotifierWatcher. Kestrelbay's threads: "
                f"{samples[0]['threads']} → {samples[-1]['threads']}.", "")

    def stop(self):
        for child in reversed(self.children):
            child.stop()
        self.sway.stop()
        shutil.rmtree(self.home, ignore_errors=True)


def sway_version():
    out = subprocess.run(["sway", "--version"], capture_output=True, text=True).stdout
    match = re.search(r"(\d+\.\d+(\.\d+)?)", out)
    return match.group(1) if match else "?"


def main():
    parser = argument_parser(switches=100000)
    parser.add_argument("--desktop", choices=("x11", "sway"), default="x11")
    parser.add_argument("--every", type=int, default=10000)
    args = parser.parse_args()

    (binary,) = built_programs(args.build_dir, "kestrelbay")
    session = (X11Session if args.desktop == "x11" else SwaySession)(args.build_dir)

    load = os.getloadavg()[0]
    app = None
    try:
        env = session.start()
        stderr_path = os.path.join(session.home, "kestrelbay.stderr")
        with open(stderr_path, "w") as stderr:
            app = LineSource.run([binary], env, stderr=stderr)
        if next_line(app, 30) != "Kestrelbay: Monitoring started":
            raise SystemExit("Kestrelbay did not start")
        session.started()

        samples, missed, wrong = [], 0, []
        started = time.monotonic()
        for done in range(1, args.switches + 1):
            # Round robin over three applications: every request is a switch.
            expected = "Kestrelbay: " + session.switch(done)
            line = next_line(app, 10)
            if line is None:
                raise SystemExit(f"Kestrelbay ended after {done - 1} switches; see {stderr_path}")
            if not line:
                missed += 1
            elif line.removesuffix(" *") != expected:
                wrong.append((done, line, expected))
            if done == 1000 or done % args.every == 0:
                row = sample(app.process.pid, done, time.monotonic() - started)
                row.update(session.sample(app.process.pid))
                samples.append(row)
                print(f"{done:>7} switches  {row['seconds']:7.0f} s  RSS {row['rss_kib'] / 1024:6.2f} MiB  "
                      f"fds {row['fds']:3}  {session.resources_heading} {row['resources_text']}  "
                      f"missed {missed}  wrong {len(wrong)}", flush=True)
    finally:
        if app:
            app.stop()
        session.stop()

    base = samples[0]
    worst = max(abs(row["rss_kib"] - base["rss_kib"]) for row in samples)
    printed = args.switches - missed - len(wrong)
    verdicts = [
        ("every switch printed, in order", f"{printed:,} of {args.switches:,}", printed == args.switches),
        ("RSS within 1 MiB of its value after 1,000 switches", f"largest change {worst / 1024:.2f} MiB",
         worst <= 1024),
        ("no growth in open descriptors", f"{base['fds']} → {samples[-1]['fds']}",
         max(row["fds"] for row in samples) <= base["fds"]),
    ]
    if session.resources_goal:
        verdicts.append((session.resources_goal, f"{base['resources']} → {samples[-1]['resources']}",
                         max(row["resources"] for row in samples) <= base["resources"]))
    growth = table(["switches", "elapsed", "RSS", "open fds", session.resources_heading],
                   [(f"{row['switches']:,}", f"{row['seconds']:.0f} s", f"{row['rss_kib'] / 1024:.2f} MiB",
                     f"{row['fds']}", row["resources_text"]) for row in samples])
    goals = table(["goal", "measured", "met"], [(what, value, "yes" if ok else "NO") for what, value, ok in verdicts])
    setup, closing = session.notes(samples)
    report = growth + "\n\n" + goals + "\n"
    if closing:
        report += "\n" + closing + "\n"
    for done, line, expected in wrong[:10]:
        report += f"\nswitch {done}: printed {line!r}, expected {expected!r}"
    print()
    print(report)
    if args.write:
        elapsed = samples[-1]["seconds"]
        with open(args.write, "w") as out:
            out.write(f"# Soak: {args.switches:,} application switches on {session.label}\n\n")
            out.write(f"One run of `bench/soak/run_soak.py --desktop {args.desktop}`, {os.cpu_count()} cores "
                      f"(load average {load:.1f} at the start), build `{args.build_dir}`; samples after 1,000 "
                      f"switches and every {args.every:,}. {setup}\n\n")
            out.write(report)
            out.write(f"\nThe run took {elapsed:,.0f} s ({elapsed * 1000 / args.switches:.1f} ms a switch, each "
                      f"waited for on standard output).\n")
    return 0 if all(ok for _, _, ok in verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())
