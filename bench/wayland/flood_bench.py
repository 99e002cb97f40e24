#!/usr/bin/env python3
"""Focus floods on headless sway with every core kept busy: does Kestrelbay
print every switch, or does sway drop its connection? A flood is N focus
commands alternating between two applications, written to sway's IPC socket
at once (the first names the one already in front, so N-1 switches). The CPU
load is started here: one busy process per core. Run by hand after a build,
as root (sway itself runs as nobody):

    bench/wayland/flood_bench.py [--build-dir build] [--switches 10000] [--runs 10] [--no-load]
"""
import argparse
import multiprocessing
import os
import shutil
import tempfile
import time

from run_bench import Client, LineSource, SwayIpc, TrayBus, start_sway


def busy():
    while True:
        pass


def count_switches(app, expected, quiet=5.0, limit=600.0):
    """Lines naming an application until `expected` came, or none came for `quiet` seconds."""
    named, end = 0, time.monotonic() + limit
    while named < expected and time.monotonic() < end:
        got = app.collect(quiet=quiet, limit=min(quiet * 4, end - time.monotonic()))
        if not got:
            break
        named += sum(1 for _, line in got if line.startswith("Kestrelbay: "))
    return named


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--switches", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--no-load", action="store_true")
    args = parser.parse_args()

    binary = os.path.join(args.build_dir, "bin", "kestrelbay")
    client_path = os.path.join(args.build_dir, "bin", "wayland_test_client")
    for path in (binary, client_path):
        if not os.access(path, os.X_OK):
            raise SystemExit(f"{path} is missing: build first")

    home = tempfile.mkdtemp(prefix="kestrelbay-flood-")
    runtime = tempfile.mkdtemp(prefix="kestrelbay-flood-sway-")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8", "TZ": "UTC",
           "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_DATA_HOME": os.path.join(home, "data"),
           "XDG_CACHE_HOME": os.path.join(home, "cache"), "XDG_RUNTIME_DIR": runtime,
           "XDG_DATA_DIRS": "/usr/local/share:/usr/share", "XDG_CONFIG_DIRS": "/etc/xdg"}
    log = open(os.path.join(home, "bench.log"), "w")
    app_errors = os.path.join(home, "kestrelbay.log")
    sway, wayland, ipc_path = start_sway(runtime, log)
    env.update({"WAYLAND_DISPLAY": wayland, "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "sway"})
    children, load = [], []
    results = []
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
        app = LineSource([binary], dict(env, QT_QPA_PLATFORM="wayland"), stderr=app_errors)
        children.append(app)
        if app.wait_for(lambda line: line == "Kestrelbay: Monitoring started", timeout=60)[1] is None:
            raise SystemExit("kestrelbay did not start")
        if not args.no_load:
            load = [multiprocessing.Process(target=busy, daemon=True) for _ in range(os.cpu_count() or 1)]
            for process in load:
                process.start()
        for run in range(args.runs):
            commands = [focus["Alpha" if i % 2 == 0 else "Beta"] for i in range(args.switches)]
            started = time.monotonic()
            ipc.send(commands)
            ipc.replies(len(commands))
            named = count_switches(app, args.switches - 1)
            alive = app.process.poll() is None
            results.append((named, time.monotonic() - started, alive))
            print(f"run {run + 1}: {named} of {args.switches - 1} switches printed in "
                  f"{results[-1][1]:.1f} s{'' if alive else ', kestrelbay gone'}", flush=True)
            if not alive:
                break
            if args.switches % 2:  # an odd flood leaves Alpha in front; the next starts from there
                continue
            ipc.run(focus["Alpha"])
            app.collect(quiet=0.5)
    finally:
        for process in load:
            process.terminate()
        for child in reversed(children):
            child.stop()
        sway.terminate()
        sway.wait(5)
        drops = open(app_errors).read().count("dropped our connection") if os.path.exists(app_errors) else 0
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(runtime, ignore_errors=True)
    complete = sum(1 for named, _, alive in results if alive and named == args.switches - 1)
    load_text = "no added load" if args.no_load else f"{os.cpu_count()} busy processes"
    print(f"{complete} of {args.runs} floods printed every switch ({load_text}); "
          f"connections dropped by sway: {drops}; seconds per flood: "
          f"{', '.join(f'{seconds:.1f}' for _, seconds, _ in results)}")


if __name__ == "__main__":
    main()
