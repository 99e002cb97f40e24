#!/usr/bin/python3
"""A long run of the real binary on a private desktop: 100,000 application
switches, one at a time, each waited for on Kestrelbay's standard output,
with its resident memory and open file descriptors sampled along the way,
and the X server's resources for its connections (X11) or the compositor's
memory (sway). Run by hand after a build (bench/soak/run builds and installs
first; the sway soak runs as root, sway itself as nobody):

    bench/soak/run_soak.py [--desktop x11|sway] [--build-dir build] [--switches 100000] [--every 10000]
                           [--write FILE] [--json FILE]

Goals: RSS within 1 MiB of its value after the first 1,000 switches, no
growth in descriptors or X resources, every switch printed.
"""
import os
import queue
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
from bench_env import argument_parser, built_programs  # noqa: E402
from bench_report import table, write_json  # noqa: E402
from bench_sessions import SwaySession, X11Session  # noqa: E402
from line_source import LineSource  # noqa: E402
from sampling import open_fds, status_kib  # noqa: E402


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
    write_json(args.json, {"settings": {"desktop": args.desktop, "switches": args.switches, "every": args.every},
                           "label": session.label, "setup": setup, "resources_heading": session.resources_heading,
                           "closing": closing, "samples": samples,
                           "goals": [{"goal": what, "measured": value, "met": ok} for what, value, ok in verdicts],
                           "wrong": [list(w) for w in wrong[:10]], "seconds": samples[-1]["seconds"]})
    return 0 if all(ok for _, _, ok in verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())
