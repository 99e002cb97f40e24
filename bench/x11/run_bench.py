#!/usr/bin/python3
"""Kestrelbay's X11 watcher beside `xprop -spy -root _NET_ACTIVE_WINDOW`, in
one run on a private Xvfb with openbox: latency from the activation request
to the printed line, short steals caught, a 1,000-switch flood, idle CPU,
wakeups and RSS. Run by hand after a build:

    bench/x11/run_bench.py [--build-dir build] [--idle-seconds 60] [--write FILE] [--json FILE]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
from bench_env import argument_parser, built_programs, clean_env  # noqa: E402
from bench_report import idle_rows, latency_rows, publish, side_figures, table, write_json  # noqa: E402
from line_source import LineSource  # noqa: E402
from sampling import idle_cost  # noqa: E402
from virtual_desktop import VirtualDesktop  # noqa: E402
from waiting import wait_for  # noqa: E402
from x11_driver import X11Driver  # noqa: E402


def main():
    parser = argument_parser(switches=200)
    parser.add_argument("--idle-seconds", type=float, default=60.0)
    parser.add_argument("--rounds", type=int, default=50)
    args = parser.parse_args()

    binary, driver_path = built_programs(args.build_dir, "kestrelbay", "x11_driver")

    # A tray as in a user's session: without one Kestrelbay opens its window and takes the focus.
    desktop = VirtualDesktop(width=800, height=600, tray=True)
    children = []
    try:
        desktop.start()
        env = dict(clean_env(desktop.home, desktop.env()["XDG_RUNTIME_DIR"]), DISPLAY=desktop.display)
        drive = X11Driver(driver_path, desktop.display, env)
        children.append(drive)
        # Kestrelbay docks once the tray holds its selection.
        wait_for(lambda: drive("tray") == "1", 20, "the tray to take its selection")
        alpha = int(drive("map alpha Alpha"))
        beta = int(drive("map beta Beta"))
        drive(f"activate {alpha}")
        drive("sync")

        app = LineSource.run([binary], dict(env, QT_QPA_PLATFORM="xcb"))
        children.append(app)
        spy = LineSource.run(["xprop", "-spy", "-root", "_NET_ACTIVE_WINDOW"], env)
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
        idle = idle_cost({"kestrelbay": app.process.pid, "xprop": spy.process.pid}, args.idle_seconds)
    finally:
        for child in reversed(children):
            child.stop()
        desktop.stop()

    rows = latency_rows("request to line", app_ms, spy_ms, args.switches)
    for milliseconds, (caught_app, caught_spy, happened) in steals.items():
        rows.append((f"{milliseconds} ms steals caught (of {args.rounds} sent; {happened} happened per the server)",
                     f"{caught_app}", f"{caught_spy}"))
    rows.append(("1,000-switch flood: switches identified (of 999)", f"{app_identified}", f"{spy_identified}"))
    rows += idle_rows(idle["kestrelbay"], idle["xprop"])
    publish(table(["measure", "kestrelbay", "xprop -spy"], rows), args.write, "X11 watcher benchmark",
            f"One run of `bench/x11/run_bench.py` on Xvfb with openbox, {os.cpu_count()} cores; "
            f"idle measured over {args.idle_seconds:.0f} s.")
    steal_counts = {which: {f"steals_{ms}ms": counts[index] for ms, counts in steals.items()}
                    for index, which in enumerate(("kestrelbay", "xprop"))}
    write_json(args.json, {
        "settings": {"switches": args.switches, "rounds": args.rounds, "idle_seconds": args.idle_seconds},
        "kestrelbay": side_figures(app_ms, idle["kestrelbay"], flood=app_identified, **steal_counts["kestrelbay"]),
        "xprop": side_figures(spy_ms, idle["xprop"], flood=spy_identified, **steal_counts["xprop"]),
        "steals_happened": {f"{ms}ms": counts[2] for ms, counts in steals.items()}})


if __name__ == "__main__":
    main()
