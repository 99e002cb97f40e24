#!/usr/bin/env python3
"""Kestrelbay's wlroots source beside `swaymsg -t subscribe '["window"]'` (sway's
own IPC, event-driven, the best a user could script), in one run on a private
headless sway: latency from the focus command to the printed line, steals
inside one sway command, a 1,000-switch flood, idle CPU. Run by hand after a
build, as root (sway itself runs as nobody):

    bench/wayland/run_bench.py [--build-dir build] [--idle-seconds 60] [--write bench/wayland/RESULTS.md]
"""
import argparse
import json
import os
import queue
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time

NOBODY = 65534
IPC_MAGIC = b"i3-ipc"
RUN_COMMAND = 0

# Run by sway as its user once it is up: says where its sockets are. A file,
# because sway splits an exec line at ';'.
READY_SCRIPT = """#!/bin/sh
printf '%s %s\\n' "$WAYLAND_DISPLAY" "$SWAYSOCK" > "$XDG_RUNTIME_DIR/ready.tmp"
mv "$XDG_RUNTIME_DIR/ready.tmp" "$XDG_RUNTIME_DIR/ready"
"""


class LineSource:
    """A child's stdout, each line stamped with CLOCK_MONOTONIC on arrival."""

    def __init__(self, argv, env, stderr=None):
        """stderr: a file for the child's standard error, or none."""
        errors = open(stderr, "w") if stderr else subprocess.DEVNULL
        self.process = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=errors,
                                        stdin=subprocess.DEVNULL)
        if stderr:
            errors.close()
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


def close_and_wait(process, timeout=10):
    """Ends a helper that quits when its standard input closes; kills one that does not."""
    process.stdin.close()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class SwayIpc:
    """sway's IPC socket, spoken directly so that a command leaves with no process start in between."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)

    def _read_exact(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise SystemExit("sway closed its IPC socket")
            data += chunk
        return data

    def send(self, commands):
        """Sends the messages in one write; returns CLOCK_MONOTONIC at the send."""
        payload = b"".join(IPC_MAGIC + struct.pack("=II", len(c.encode()), RUN_COMMAND) + c.encode()
                           for c in commands)
        sent = time.monotonic_ns()
        self.sock.sendall(payload)
        return sent

    def replies(self, count):
        results = []
        for _ in range(count):
            header = self._read_exact(14)
            length, _ = struct.unpack("=II", header[6:])
            results.append(json.loads(self._read_exact(length)))
        return results

    def run(self, command):
        sent = self.send([command])
        reply = self.replies(1)[0]
        if not all(r.get("success") for r in reply):
            raise SystemExit(f"sway refused {command!r}: {reply}")
        return sent


class Client:
    """tests/wayland's wayland_test_client: opens toplevels with chosen app ids."""

    def __init__(self, path, env):
        self.process = subprocess.Popen([path], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        bufsize=1)

    def open(self, name, app_id):
        self.process.stdin.write(f"open {name} {app_id} {name}\n")
        self.process.stdin.flush()
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise SystemExit("the Wayland test client exited")
            if line.strip() == f"mapped {name}":
                return

    def drain(self):
        """Once every window is open: the client stops reporting each activation,
        whose lines would fill its pipe in a flood and stall it, and what it
        still says is read away."""
        self.process.stdin.write("quiet\n")
        self.process.stdin.flush()
        threading.Thread(target=self.process.stdout.read, daemon=True).start()

    def stop(self):
        close_and_wait(self.process)


class TrayBus:
    """tests/dbus's private session bus with a tray watcher on it, as a panel
    like waybar provides: without one Kestrelbay opens its events window
    instead of a tray icon, and that window would be measured too."""

    def __init__(self, env):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "dbus",
                              "tray_session.py")
        # The system's python: the watcher needs its GObject bindings.
        self.process = subprocess.Popen(["/usr/bin/python3", script], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.stop()
            raise SystemExit("the private bus with its tray watcher did not start")

    def stop(self):
        close_and_wait(self.process)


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


def start_sway(runtime, log):
    """Headless sway as nobody (sway 1.7 refuses root) in a 0700 runtime folder of its own."""
    config = os.path.join(runtime, "config")
    script = os.path.join(runtime, "ready.sh")
    with open(script, "w") as out:
        out.write(READY_SCRIPT)
    with open(config, "w") as out:
        out.write(f"xwayland disable\nexec {script}\n")
    os.chmod(script, 0o755)
    for path in (runtime, config, script):
        os.chown(path, NOBODY, NOBODY)
    os.chmod(runtime, 0o700)
    env = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": runtime, "HOME": runtime, "XDG_CONFIG_HOME": runtime,
           "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
    sway = subprocess.Popen(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                             "sway", "-c", config], env=env, stdout=log, stderr=log)
    ready = os.path.join(runtime, "ready")
    deadline = time.monotonic() + 60
    while not os.path.exists(ready):
        if sway.poll() is not None or time.monotonic() > deadline:
            raise SystemExit("sway did not start; see its log")
        time.sleep(0.01)  # waiting on a file that has no notification here
    wayland, ipc = open(ready).read().split()
    return sway, os.path.join(runtime, wayland), ipc


def is_focus(line, app_id):
    try:
        event = json.loads(line)
    except ValueError:
        return False
    return event.get("change") == "focus" and (event.get("container") or {}).get("app_id") == app_id


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--idle-seconds", type=float, default=60.0)
    parser.add_argument("--switches", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=50)
    parser.add_argument("--write", default="")
    args = parser.parse_args()

    binary = os.path.join(args.build_dir, "bin", "kestrelbay")
    client_path = os.path.join(args.build_dir, "bin", "wayland_test_client")
    for path in (binary, client_path):
        if not os.access(path, os.X_OK):
            raise SystemExit(f"{path} is missing: build first")

    home = tempfile.mkdtemp(prefix="kestrelbay-bench-")
    runtime = tempfile.mkdtemp(prefix="kestrelbay-bench-sway-")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8", "TZ": "UTC",
           "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_DATA_HOME": os.path.join(home, "data"),
           "XDG_CACHE_HOME": os.path.join(home, "cache"), "XDG_RUNTIME_DIR": runtime,
           "XDG_DATA_DIRS": "/usr/local/share:/usr/share", "XDG_CONFIG_DIRS": "/etc/xdg"}
    log = open(os.path.join(home, "bench.log"), "w")
    sway, wayland, ipc_path = start_sway(runtime, log)
    env.update({"WAYLAND_DISPLAY": wayland, "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "sway",
                "SWAYSOCK": ipc_path})
    children = []
    try:
        tray = TrayBus(env)
        children.append(tray)
        env["DBUS_SESSION_BUS_ADDRESS"] = tray.address
        client = Client(client_path, env)
        children.append(client)
        client.open("alpha", "Alpha")
        client.open("beta", "Beta")
        client.drain()
        ipc = SwayIpc(ipc_path)
        focus = {"Alpha": "[app_id=\"^Alpha$\"] focus", "Beta": "[app_id=\"^Beta$\"] focus"}
        ipc.run(focus["Alpha"])

        app = LineSource([binary], dict(env, QT_QPA_PLATFORM="wayland"))
        children.append(app)
        spy = LineSource(["swaymsg", "-s", ipc_path, "-m", "-r", "-t", "subscribe", '["window"]'], env)
        children.append(spy)
        if app.wait_for(lambda line: line == "Kestrelbay: Monitoring started")[1] is None:
            raise SystemExit("kestrelbay did not start")
        # swaymsg says nothing once subscribed: switch until it reports a switch.
        for _ in range(50):
            ipc.run(focus["Beta"])
            if spy.wait_for(lambda l: is_focus(l, "Beta"), timeout=0.5)[1] is not None:
                break
            ipc.run(focus["Alpha"])
        else:
            raise SystemExit("swaymsg did not subscribe")
        ipc.run(focus["Alpha"])
        app.collect(quiet=0.3)
        spy.collect(quiet=0.3)

        # Latency: one switch at a time, each to the other application.
        app_ms, spy_ms = [], []
        target = "Beta"
        for _ in range(args.switches):
            sent = ipc.run(focus[target])
            _, line = app.wait_for(lambda l, n=target: l.startswith("Kestrelbay: " + n), timeout=2)
            _, shown = spy.wait_for(lambda l, n=target: is_focus(l, n), timeout=2)
            if line:
                app_ms.append((line[0] - sent) / 1e6)
            if shown:
                spy_ms.append((shown[0] - sent) / 1e6)
            app.collect(quiet=0.02)
            spy.collect(quiet=0.02)
            target = "Alpha" if target == "Beta" else "Beta"
        if target == "Beta":  # leave Alpha in front
            ipc.run(focus["Alpha"])
            app.collect(quiet=0.1)
            spy.collect(quiet=0.1)

        # Steals inside one command: Alpha in front, Beta focused and Alpha back in one IPC message.
        caught_app = caught_spy = 0
        for _ in range(args.rounds):
            ipc.run(focus["Beta"] + "; " + focus["Alpha"])
            app_lines = [l for _, l in app.collect(quiet=0.08)]
            spy_lines = [l for _, l in spy.collect(quiet=0.08)]
            caught_app += any(l.startswith("Kestrelbay: Beta") for l in app_lines)
            caught_spy += any(is_focus(l, "Beta") for l in spy_lines)

        # Flood: 1,000 focus commands alternating, Alpha (already in front) first, sent in one write: 999 switches.
        commands = [focus["Alpha" if i % 2 == 0 else "Beta"] for i in range(1000)]
        ipc.send(commands)
        ipc.replies(len(commands))
        flood_app = [l for _, l in app.collect(quiet=0.5, limit=60)]
        flood_spy = [l for _, l in spy.collect(quiet=0.5, limit=60)]
        app_identified = sum(1 for l in flood_app if l.startswith("Kestrelbay: "))
        spy_values = [n for l in flood_spy for n in ("Alpha", "Beta") if is_focus(l, n)]
        spy_identified = sum(1 for i, v in enumerate(spy_values) if i == 0 or v != spy_values[i - 1])
        if spy_values and spy_values[0] == "Alpha":
            spy_identified -= 1  # Alpha was already in front: no switch

        # Idle: nothing happens in the session.
        pids = {"kestrelbay": app.process.pid, "swaymsg": spy.process.pid}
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
        sway.terminate()
        sway.wait(5)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(runtime, ignore_errors=True)

    def ms(values, p):
        return f"{percentile(values, p):.2f} ms"

    rows = [
        ("switches measured", f"{len(app_ms)} of {args.switches}", f"{len(spy_ms)} of {args.switches}"),
        ("latency p50 (focus command to line)", ms(app_ms, 50), ms(spy_ms, 50)),
        ("latency p99", ms(app_ms, 99), ms(spy_ms, 99)),
        (f"steals inside one command caught (of {args.rounds})", f"{caught_app}", f"{caught_spy}"),
        ("1,000-switch flood: switches named (of 999)", f"{app_identified}", f"{spy_identified}"),
        ("idle CPU per minute", f"{idle['kestrelbay'][0]:.2f} ms", f"{idle['swaymsg'][0]:.2f} ms"),
        ("idle wakeups per second (context switches)", f"{idle['kestrelbay'][1]:.2f}", f"{idle['swaymsg'][1]:.2f}"),
        ("RSS", f"{idle['kestrelbay'][2]:.1f} MiB", f"{idle['swaymsg'][2]:.1f} MiB"),
    ]
    table = ["| measure | kestrelbay | swaymsg subscribe |", "|---|---|---|"]
    table += [f"| {a} | {b} | {c} |" for a, b, c in rows]
    report = "\n".join(table)
    print(report)
    if args.write:
        with open(args.write, "w") as out:
            out.write("# Wayland (wlroots) source benchmark\n\n")
            out.write(f"One run of `bench/wayland/run_bench.py` on headless sway 1.7, {os.cpu_count()} cores; "
                      f"idle measured over {args.idle_seconds:.0f} s.\n\n")
            out.write(report + "\n")


if __name__ == "__main__":
    main()
