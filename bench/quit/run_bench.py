#!/usr/bin/python3
"""How long Kestrelbay takes to end when told to: SIGTERM, SIGINT and, on
X11, Quit Kestrelbay chosen from its tray menu. Each way is tried --rounds
times on one private desktop; each round starts the real binary, waits until
it monitors (and, on X11, until its icon has docked), tells it to end and
times the moment it is told against the moment the process has ended. Run
by hand after a build (sway runs as nobody, so the sway run needs root):

    bench/quit/run_bench.py [--build-dir build] [--desktops x11 sway kwin] [--rounds 20]
                            [--write FILE] [--json FILE]

Goal: every round ends with status 0, within a second.
"""

import os
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
from bench_env import argument_parser, built_programs  # noqa: E402
from bench_report import publish, table, write_json  # noqa: E402
from bench_sessions import KWinSession, SwaySession, X11Session  # noqa: E402
from kestrelbay_session import KestrelbaySession  # noqa: E402
from line_source import LineSource  # noqa: E402
from waiting import wait_for  # noqa: E402

SESSIONS = {"x11": X11Session, "sway": SwaySession, "kwin": KWinSession}
GOAL_S = 1.0
# Longer than any end we would accept: a round past it is a hang, not a figure.
HANG_S = 30


def by_signal(number):
    def tell(process, session):
        started = time.monotonic()
        process.send_signal(number)
        return started
    return tell


def by_menu(process, session):
    """Quit from the tray menu, through the keyboard as a user would; the
    moment is when the Return that picks it is sent."""
    menu = KestrelbaySession(None, None, session.desktop)
    menu.open_menu_and_walk_to("Quit Kestrelbay")
    started = time.monotonic()
    menu.press_return()
    return started


WAYS = {"x11": [("SIGTERM", by_signal(signal.SIGTERM)), ("SIGINT", by_signal(signal.SIGINT)),
                ("Quit from the menu", by_menu)],
        "sway": [("SIGTERM", by_signal(signal.SIGTERM)), ("SIGINT", by_signal(signal.SIGINT))],
        "kwin": [("SIGTERM", by_signal(signal.SIGTERM)), ("SIGINT", by_signal(signal.SIGINT))]}


def wait_ended(process, timeout):
    """The exit status, as soon as the process has ended: Popen.wait with a
    timeout sleeps up to 50 ms between looks, which would be measured too."""
    descriptor = os.pidfd_open(process.pid)
    try:
        if not select.select([descriptor], [], [], timeout)[0]:
            raise subprocess.TimeoutExpired(process.args, timeout)
    finally:
        os.close(descriptor)
    return process.wait()


def one_round(binary, env, session, tell):
    """(seconds from the telling to the end, exit status); a round that ends
    otherwise than with 0 shows Kestrelbay's standard error."""
    errors = tempfile.TemporaryFile(mode="w+")
    app = LineSource.run([binary], env, stderr=errors)
    try:
        if app.wait_for(lambda line: line == "Kestrelbay: Monitoring started", HANG_S)[1] is None:
            raise RuntimeError("Kestrelbay did not start monitoring")
        app.ignore_rest()
        session.started()
        started = tell(app.process, session)
        status = wait_ended(app.process, HANG_S)
        seconds = time.monotonic() - started
        if status != 0:
            errors.seek(0)
            print(f"exit status {status}:\n{errors.read()}", file=sys.stderr)
        return seconds, status
    finally:
        app.stop()
        errors.close()


def main():
    parser = argument_parser(switches=0)
    parser.add_argument("--desktops", nargs="+", choices=sorted(SESSIONS), default=["x11", "sway", "kwin"])
    parser.add_argument("--rounds", type=int, default=20)
    args = parser.parse_args()
    (binary,) = built_programs(args.build_dir, "kestrelbay")

    rows, figures = [], []
    for name in args.desktops:
        session = SESSIONS[name](args.build_dir)
        try:
            env = session.start()
            for way, tell in WAYS[name]:
                times, statuses = [], []
                for _ in range(args.rounds):
                    seconds, status = one_round(binary, env, session, tell)
                    times.append(seconds)
                    statuses.append(status)
                    # The next start waits for the last one's icon to leave the tray.
                    if name == "x11":
                        wait_for(lambda: not session.desktop.tray_icon("kestrelbay"), HANG_S, "the icon to go")
                ok = sum(1 for s in statuses if s == 0)
                met = ok == len(statuses) and max(times) < GOAL_S
                rows.append((session.label, way, f"{ok} of {len(statuses)}",
                             f"{statistics.median(times) * 1000:.0f} ms", f"{max(times) * 1000:.0f} ms",
                             "yes" if met else "NO"))
                figures.append({"desktop": session.label, "way": way, "statuses": statuses, "seconds": times})
        finally:
            session.stop()

    report = table(["desktop", "told by", "ended with status 0", "median", "slowest", "all within 1 s"], rows)
    load = os.getloadavg()[0]
    publish(report, args.write, "How fast Kestrelbay ends",
            f"One run of `bench/quit/run_bench.py --rounds {args.rounds}`, {os.cpu_count()} cores, load "
            f"{load:.1f} at the end; the time runs from the signal sent (or the menu's Return key sent) to "
            f"the process reaped.")
    write_json(args.json, {"settings": {"rounds": args.rounds, "goal_s": GOAL_S}, "ways": figures})


if __name__ == "__main__":
    main()
