#!/usr/bin/python3
"""Kestrelbay's wlroots source beside `swaymsg -t subscribe '["window"]'` (sway's
own IPC, event-driven, the best a user could script), in one run on a private
headless sway: latency from the focus command to the printed line, steals
inside one sway command, a 1,000-switch flood, idle CPU. Run by hand after a
build, as root (sway itself runs as nobody):

    bench/wayland/run_bench.py [--build-dir build] [--idle-seconds 60] [--write FILE]
                               [--json FILE]
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
from bench_env import argument_parser, built_programs  # noqa: E402
from bench_report import idle_rows, latency_rows, publish, side_figures, table, write_json  # noqa: E402
from bench_sessions import SwaySession, sway_version  # noqa: E402
from line_source import LineSource  # noqa: E402
from sampling import idle_cost  # noqa: E402
from sway_ipc import focus_command  # noqa: E402


def is_focus(line, app_id):
    try:
        event = json.loads(line)
    except ValueError:
        return False
    return event.get("change") == "focus" and (event.get("container") or {}).get("app_id") == app_id


def main():
    parser = argument_parser(switches=200)
    parser.add_argument("--idle-seconds", type=float, default=60.0)
    parser.add_argument("--rounds", type=int, default=50)
    args = parser.parse_args()

    (binary,) = built_programs(args.build_dir, "kestrelbay")

    # A tray watcher comes with the session, as a panel like waybar provides:
    # without one Kestrelbay opens its events window instead of a tray icon,
    # and that window would be measured too.
    session = SwaySession(args.build_dir, names=("Alpha", "Beta"))
    children = []
    try:
        env = session.start()
        ipc = session.ipc
        focus = {"Alpha": focus_command("Alpha"), "Beta": focus_command("Beta")}

        app = LineSource.run([binary], env)
        children.append(app)
        spy = LineSource.run(["swaymsg", "-s", session.sway.ipc, "-m", "-r", "-t", "subscribe", '["window"]'], env)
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
        idle = idle_cost({"kestrelbay": app.process.pid, "swaymsg": spy.process.pid}, args.idle_seconds)
    finally:
        for child in reversed(children):
            child.stop()
        session.stop()

    rows = latency_rows("focus command to line", app_ms, spy_ms, args.switches) + [
        (f"steals inside one command caught (of {args.rounds})", f"{caught_app}", f"{caught_spy}"),
        ("1,000-switch flood: switches named (of 999)", f"{app_identified}", f"{spy_identified}"),
    ] + idle_rows(idle["kestrelbay"], idle["swaymsg"])
    publish(table(["measure", "kestrelbay", "swaymsg subscribe"], rows), args.write,
            "Wayland (wlroots) source benchmark",
            f"One run of `bench/wayland/run_bench.py` on headless sway {sway_version()}, {os.cpu_count()} cores; "
            f"idle measured over {args.idle_seconds:.0f} s.")
    write_json(args.json, {
        "settings": {"switches": args.switches, "rounds": args.rounds, "idle_seconds": args.idle_seconds},
        "sway": sway_version(),
        "kestrelbay": side_figures(app_ms, idle["kestrelbay"], steals=caught_app, flood=app_identified),
        "swaymsg": side_figures(spy_ms, idle["swaymsg"], steals=caught_spy, flood=spy_identified)})


if __name__ == "__main__":
    main()
