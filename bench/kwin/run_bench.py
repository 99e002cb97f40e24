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
import argparse
import os
import queue
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time


class LineSource:
    """A child's stdout, each line stamped with the wall clock on arrival."""

    def __init__(self, argv, env, stdin=subprocess.DEVNULL):
        self.process = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        stdin=stdin)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in iter(self.process.stdout.readline, b""):
            self.lines.put((time.time(), raw.decode("utf-8", "replace").rstrip("\n")))

    def wait_for(self, predicate, timeout=20.0):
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

    def collect(self, quiet=0.5, limit=60.0):
        """Lines until none came for `quiet` seconds (or `limit` passed)."""
        got, end = [], time.monotonic() + limit
        while time.monotonic() < end:
            try:
                got.append(self.lines.get(timeout=quiet))
            except queue.Empty:
                break
        return got

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()


class Monitor(LineSource):
    """dbus-monitor on our calls: the moment each Activated passed the bus."""

    HEADER = re.compile(r"^method call time=([0-9.]+) .*member=Activated")

    def __init__(self, env):
        super().__init__(["dbus-monitor", "--session",
                          "type='method_call',interface='com.kestrelbay.Kestrelbay.Activations'"], env)
        self.stamps = queue.Queue()
        self.classes = []

    def _read(self):
        pending = None
        for raw in iter(self.process.stdout.readline, b""):
            line = raw.decode("utf-8", "replace").strip()
            match = self.HEADER.match(line)
            if match:
                pending = float(match.group(1))
                continue
            if pending is not None and line.startswith("string "):
                # The first argument: resourceClass.
                self.stamps.put((pending, line[len("string \""):-1]))
                pending = None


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


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))] if ordered else float("nan")


def wait_until(predicate, timeout, what):
    end = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > end:
            raise SystemExit(what + " did not happen")
        time.sleep(0.02)  # polling a file another process writes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--switches", type=int, default=200)
    parser.add_argument("--write", default="")
    args = parser.parse_args()

    binary = os.path.join(args.build_dir, "bin", "kestrelbay")
    client_path = os.path.join(args.build_dir, "bin", "wayland_test_client")
    for path in (binary, client_path):
        if not os.access(path, os.X_OK):
            raise SystemExit(f"{path} is missing: build first")

    home = tempfile.mkdtemp(prefix="kestrelbay-kwin-bench-")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8", "TZ": "UTC",
           "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_DATA_HOME": os.path.join(home, "data"),
           "XDG_CACHE_HOME": os.path.join(home, "cache"), "XDG_RUNTIME_DIR": runtime,
           "XDG_DATA_DIRS": "/usr/local/share:/usr/share", "XDG_CONFIG_DIRS": "/etc/xdg"}
    log = open(os.path.join(home, "bench.log"), "w")
    children = []
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=log, text=True)
    try:
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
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
        children.append(kwin)
        wait_until(lambda: os.path.exists(ready), 60, "KWin's start")
        env["WAYLAND_DISPLAY"] = "kwin-bench"
        kwin_version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "kwin-wayland"], capture_output=True,
                                      text=True).stdout

        client = subprocess.Popen([client_path], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=log, text=True, bufsize=1)
        for name in ("alpha", "beta"):
            client.stdin.write(f"open {name} {name} {name}\n")
            client.stdin.flush()
            while client.stdout.readline().strip() != f"mapped {name}":
                pass
        # The client's activated/deactivated lines are of no interest from here on.
        threading.Thread(target=lambda: [None for _ in client.stdout], daemon=True).start()
        scripts = KWinScripts(env, home)
        scripts.unload(scripts.run('activate("alpha");'))

        monitor = Monitor(env)
        children.append(monitor)
        app = LineSource([binary], dict(env, XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="KDE",
                                        QT_QPA_PLATFORM="wayland"))
        children.append(app)
        if app.wait_for(lambda line: line == "Kestrelbay: Monitoring started")[1] is None:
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
                    stamp = monitor.stamps.get(timeout=10)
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
        client.stdin.write("quit\n")
        client.stdin.flush()
    finally:
        for child in reversed(children):
            if isinstance(child, LineSource):
                child.stop()
            elif child.poll() is None:
                child.terminate()
                child.wait(10)
        bus.terminate()
        bus.wait(5)
        shutil.rmtree(home, ignore_errors=True)

    rows = [
        ("switches measured", f"{len(latencies)} of {args.switches}"),
        ("latency p50 (KWin's call on the bus to the line)", f"{percentile(latencies, 50):.2f} ms"),
        ("latency p99", f"{percentile(latencies, 99):.2f} ms"),
        ("1,000-switch flood in one script run: named (of 999)", f"{named}"),
        ("flood: lines exactly as expected, in order", "yes" if in_order else f"no ({len(flood)} lines)"),
        ("flood: from loading the script to the last line", f"{flood_seconds:.2f} s"),
    ]
    table = ["| measure | kestrelbay |", "|---|---|"] + [f"| {a} | {b} |" for a, b in rows]
    report = "\n".join(table)
    print(report)
    if args.write:
        with open(args.write, "w") as out:
            out.write("# KWin source benchmark\n\n")
            out.write(f"One run of `bench/kwin/run_bench.py` on headless KWin (kwin-wayland {kwin_version}, virtual output), "
                      f"{os.cpu_count()} cores.\n\n")
            out.write(report + "\n")


if __name__ == "__main__":
    main()
