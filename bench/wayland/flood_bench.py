#!/usr/bin/python3
"""Focus floods on headless sway with every core kept busy: does Kestrelbay
print every switch, or does sway drop its connection? A flood is N focus
commands alternating between two applications, written to sway's IPC socket
at once (the first names the one already in front, so N-1 switches). The CPU
load is started here: one busy process per core (the stand-in windows run at
real-time priority, so that they keep up). Run by hand after a build, as
root (sway itself runs as nobody):

    bench/wayland/flood_bench.py [--build-dir build] [--switches 10000] [--runs 10] [--no-load] [--json FILE]
"""
import multiprocessing
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
from bench_env import argument_parser, built_programs, usable_cores  # noqa: E402
from bench_report import write_json  # noqa: E402
from bench_sessions import SwaySession  # noqa: E402
from line_source import LineSource  # noqa: E402
from sway_ipc import focus_command  # noqa: E402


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
    parser = argument_parser(switches=10000)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--no-load", action="store_true")
    args = parser.parse_args()

    (binary,) = built_programs(args.build_dir, "kestrelbay")

    session = SwaySession(args.build_dir, names=("Alpha", "Beta"))
    app_errors = os.path.join(session.home, "kestrelbay.log")
    children, load = [], []
    results = []
    drops = 0
    try:
        env = session.start()
        ipc = session.ipc
        # The stand-in windows get every configure of the flood too; starved by
        # the busy processes they fell behind and sway dropped them, which ended
        # the flood before it said anything of Kestrelbay's own connection.
        os.sched_setscheduler(session.client.process.pid, os.SCHED_FIFO, os.sched_param(1))
        focus = {"Alpha": focus_command("Alpha"), "Beta": focus_command("Beta")}
        with open(app_errors, "w") as errors:
            app = LineSource.run([binary], env, stderr=errors)
        children.append(app)
        if app.wait_for(lambda line: line == "Kestrelbay: Monitoring started", timeout=60)[1] is None:
            raise SystemExit("kestrelbay did not start")
        if not args.no_load:
            load = [multiprocessing.Process(target=busy, daemon=True) for _ in range(usable_cores())]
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
        if os.path.exists(app_errors):
            drops = open(app_errors).read().count("dropped our connection")
        session.stop()
    complete = sum(1 for named, _, alive in results if alive and named == args.switches - 1)
    load_text = "no added load" if args.no_load else f"{usable_cores()} busy processes"
    print(f"{complete} of {args.runs} floods printed every switch ({load_text}); "
          f"connections dropped by sway: {drops}; seconds per flood: "
          f"{', '.join(f'{seconds:.1f}' for _, seconds, _ in results)}")
    write_json(args.json, {"settings": {"switches": args.switches, "runs": args.runs,
                                        "busy_processes": 0 if args.no_load else usable_cores()},
                           "floods": [{"named": named, "seconds": seconds, "alive": alive}
                                      for named, seconds, alive in results],
                           "complete": complete, "dropped_connections": drops})
    return 0 if complete == args.runs else 1


if __name__ == "__main__":
    sys.exit(main())
