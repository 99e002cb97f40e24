#!/usr/bin/python3
"""Kestrelbay's KWin source on a headless KWin (virtual output) with a
private session bus: latency from KWin's activation call to the printed
line, and a 1,000-switch flood inside one KWin script run. Run by hand after
a build:

    bench/kwin/run_bench.py [--build-dir build] [--switches 200] [--write FILE] [--json FILE]

The activation's moment is when KWin's call to Kestrelbay passes the bus,
as dbus-monitor stamps it; the line's is when it is read from Kestrelbay's
standard output. Both use the wall clock, read on this machine.
"""
import os
import queue
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
from bench_env import argument_parser, built_programs  # noqa: E402
from bench_report import ms, publish, side_figures, table, write_json  # noqa: E402
from bench_sessions import KWinSession  # noqa: E402
from line_source import LineSource  # noqa: E402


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


def main():
    parser = argument_parser(switches=200)
    args = parser.parse_args()

    (binary,) = built_programs(args.build_dir, "kestrelbay")

    session = KWinSession(args.build_dir)
    children = []
    try:
        env = session.start()
        scripts = session.scripts
        scripts.unload(scripts.run('activate("alpha");'))

        monitor = Monitor(env)
        children.append(monitor)
        app = LineSource.run([binary], env, clock=time.time)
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
        session.stop()

    rows = [
        ("switches measured", f"{len(latencies)} of {args.switches}"),
        ("latency p50 (KWin's call on the bus to the line)", ms(latencies, 50)),
        ("latency p99", ms(latencies, 99)),
        ("1,000-switch flood in one script run: named (of 999)", f"{named}"),
        ("flood: lines exactly as expected, in order", "yes" if in_order else f"no ({len(flood)} lines)"),
        ("flood: from loading the script to the last line", f"{flood_seconds:.2f} s"),
    ]
    publish(table(["measure", "kestrelbay"], rows), args.write, "KWin source benchmark",
            f"One run of `bench/kwin/run_bench.py` on headless KWin (kwin-wayland {session.version}, virtual output), "
            f"{os.cpu_count()} cores.")
    write_json(args.json, {"settings": {"switches": args.switches}, "kwin": session.version,
                           "kestrelbay": side_figures(latencies, flood=named, flood_in_order=in_order,
                                                      flood_lines=len(flood), flood_seconds=flood_seconds)})


if __name__ == "__main__":
    main()
