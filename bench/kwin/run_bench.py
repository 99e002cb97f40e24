#!/usr/bin/python3
"""Kestrelbay's KWin source on a headless KWin (virtual output) with a
private session bus: latency from KWin's activation call to the printed
line, and a 1,000-switch flood inside one KWin script run. Run by hand after
a build:

    bench/kwin/run_bench.py [--build-dir build] [--switches 200] [--write bench/kwin/RESULTS.md]

The activation's moment is when KWin's call to Kestrelbay passes the bus,
as dbus-monitor stamps it; the line's is when it is read from Kestrelbay's
standard output. Both use the wall clock, read on this machine.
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
from bench_report import ms, publish, table  # noqa: E402
from line_source import LineSource  # noqa: E402
from private_bus import PrivateBus  # noqa: E402
from processes import stop_process  # noqa: E402
from waiting import wait_for  # noqa: E402
from wayland_client import WaylandTestClient  # noqa: E402


class Monitor:
    """dbus-monitor on our calls: the moment each Activated passed the bus."""

    HEADER = re.compile(r"^method call time=([0-9.]+) .*member=Activated")

    def __init__(self, env):
        self.output = LineSource.run(["dbus-monitor", "--session",
                                      "type='method_call',interface='com.kestrelbay.Kestrelbay.Activations'"], env)

    def next_call(self, timeout):
        """(bus time, resourceClass) of the next Activated call; queue.Empty
        when none passed within `timeout` seconds."""
        end, pending = time.monotonic() + timeout, None
        while True:
            try:
                _, line = self.output.get(max(0.0, end - time.monotonic()))
            except EOFError:
                raise queue.Empty from None
            line = line.strip()
            match = self.HEADER.match(line)
            if match:
                pending = float(match.group(1))
            elif pending is not None and line.startswith("string "):
                # The first argument: resourceClass.
                return pending, line[len("string \""):-1]

    def stop(self):
        self.output.stop()


def gdbus(env, path, method, *args):
    return subprocess.run(["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", path,
                           "--method", method, *args], env=env, capture_output=True, text=True, check=False)


class KWinScripts:
    """Runs JavaScript in KWin, the way the tests switch windows."""

    def __init__(self, env, directory):
        self.env, self.directory, self.runs = env, directory, 0

    def run(self, body):
        self.runs += 1
        path = os.path.join(self.directory, f"bench-{self.runs}.js")
        with open(path, "w") as script:
            script.write(PRELUDE + body + "\n")
        plugin = f"kestrelbay_bench_{self.runs}"
        loaded = gdbus(self.env, "/Scripting", "org.kde.kwin.Scripting.loadScript", path, plugin)
        number = re.search(r"-?[0-9]+", loaded.stdout)
        if loaded.returncode != 0 or not number or int(number.group(0)) < 0:
            raise SystemExit(f"KWin did not load {path}: {loaded.stderr}")
        script_id = number.group(0)
        # Plasma 6 puts the script's object under /Scripting, Plasma 5 at the root.
        if gdbus(self.env, f"/Scripting/Script{script_id}", "org.kde.kwin.Script.run").returncode != 0:
            gdbus(self.env, f"/{script_id}", "org.kde.kwin.Script.run")
        return plugin

    def unload(self, plugin):
        gdbus(self.env, "/Scripting", "org.kde.kwin.Scripting.unloadScript", plugin)


PRELUDE = """
var plasma6 = workspace.windowActivated !== undefined;
function windows() { return plasma6 ? workspace.windowList() : workspace.clientList(); }
var byTitle = {};
windows().forEach(function (w) { byTitle[String(w.caption)] = w; });
function activate(title) {
    if (plasma6)
        workspace.activeWindow = byTitle[title];
    else
        workspace.activeClient = byTitle[title];
}
"""


def main():
    parser = argument_parser(switches=200)
    args = parser.parse_args()

    binary, client_path = built_programs(args.build_dir, "kestrelbay", "wayland_test_client")

    home = tempfile.mkdtemp(prefix="kestrelbay-kwin-bench-")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = clean_env(home, runtime)
    log = open(os.path.join(home, "bench.log"), "w")
    children = []
    bus = kwin = None
    try:
        bus = PrivateBus()
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        # The packaged binary may carry a file capability a container cannot grant.
        kwin_binary = os.path.join(home, "kwin_wayland")
        shutil.copyfile("/usr/bin/kwin_wayland", kwin_binary)
        os.chmod(kwin_binary, 0o700)
        ready = os.path.join(home, "kwin-ready")
        reporter = os.path.join(home, "report-display.sh")
        with open(reporter, "w") as script:
            script.write(f"#!/bin/sh\nprintf '%s\\n' \"$DISPLAY\" > '{ready}.tmp' && mv '{ready}.tmp' '{ready}'\n")
        os.chmod(reporter, 0o700)
        open(os.path.join(runtime, "Xauthority"), "w").close()
        # The system makes this folder at boot; KWin 6 will not make it for its Xwayland.
        if not os.path.isdir("/tmp/.X11-unix"):
            os.mkdir("/tmp/.X11-unix")
            os.chmod("/tmp/.X11-unix", 0o1777)
        kwin = subprocess.Popen([kwin_binary, "--virtual", "--xwayland", "--socket", "kwin-bench", "--width", "1280",
                                 "--height", "800", "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities",
                                 reporter],
                                env=dict(env, QT_QPA_PLATFORM="offscreen",
                                         XAUTHORITY=os.path.join(runtime, "Xauthority")),
                                stdout=log, stderr=log)
        wait_for(lambda: os.path.exists(ready), 60, "KWin's start")
        env["WAYLAND_DISPLAY"] = "kwin-bench"
        kwin_version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "kwin-wayland"], capture_output=True,
                                      text=True).stdout

        client = WaylandTestClient(client_path, env, stderr=log)
        children.append(client)
        for name in ("alpha", "beta"):
            client.open(name, name)
        client.ignore_output()
        scripts = KWinScripts(env, home)
        scripts.unload(scripts.run('activate("alpha");'))

        monitor = Monitor(env)
        children.append(monitor)
        app = LineSource.run([binary], dict(env, XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="KDE",
                                            QT_QPA_PLATFORM="wayland"), clock=time.time)
        children.append(app)
        if app.wait_for(lambda line: line == "Kestrelbay: Monitoring started", timeout=20)[1] is None:
            raise SystemExit("kestrelbay did not start")

        # Latency: one switch per script run, each to the other application.
        latencies = []
        target = "beta"
        for _ in range(args.switches):
            plugin = scripts.run(f'activate("{target}");')
            _, line = app.wait_for(lambda l, n=target: l.startswith("Kestrelbay: " + n), timeout=10)
            stamp = None
            try:
                while stamp is None or stamp[1] != target:
                    stamp = monitor.next_call(timeout=10)
            except queue.Empty:
                stamp = None
            if line and stamp:
                latencies.append((line[0] - stamp[0]) * 1000.0)
            scripts.unload(plugin)
            target = "alpha" if target == "beta" else "beta"
        if target == "beta":  # leave alpha in front
            plugin = scripts.run('activate("alpha");')
            app.wait_for(lambda l: l.startswith("Kestrelbay: alpha"), timeout=10)
            scripts.unload(plugin)

        # Flood: 1,000 activations alternating, alpha (already in front) first, in one script run: 999 switches.
        started = time.time()
        plugin = scripts.run('for (var i = 0; i < 1000; ++i) activate(i % 2 ? "beta" : "alpha");')
        stamped = app.collect(quiet=1.0, limit=120)
        flood = [l for _, l in stamped]
        flood_seconds = (stamped[-1][0] if stamped else time.time()) - started
        scripts.unload(plugin)
        # Every line but perhaps the first comes well inside the quick-switch window.
        names = [line.removesuffix(" *") for line in flood]
        expected = ["Kestrelbay: beta" if i % 2 else "Kestrelbay: alpha" for i in range(1, 1000)]
        named = sum(1 for got, want in zip(names, expected) if got == want)
        in_order = names == expected
    finally:
        for child in reversed(children):
            child.stop()
        stop_process(kwin)
        if bus:
            bus.stop()
        shutil.rmtree(home, ignore_errors=True)

    rows = [
        ("switches measured", f"{len(latencies)} of {args.switches}"),
        ("latency p50 (KWin's call on the bus to the line)", ms(latencies, 50)),
        ("latency p99", ms(latencies, 99)),
        ("1,000-switch flood in one script run: named (of 999)", f"{named}"),
        ("flood: lines exactly as expected, in order", "yes" if in_order else f"no ({len(flood)} lines)"),
        ("flood: from loading the script to the last line", f"{flood_seconds:.2f} s"),
    ]
    publish(table(["measure", "kestrelbay"], rows), args.write, "KWin source benchmark",
            f"One run of `bench/kwin/run_bench.py` on headless KWin (kwin-wayland {kwin_version}, virtual output), "
            f"{os.cpu_count()} cores.")


if __name__ == "__main__":
    main()
