#!/usr/bin/python3
"""Kestrelbay's wlroots source on several compositors in one run: latency from
the focus request to the printed line, steals inside one compositor turn, a
1,000-switch flood. The focus moves the same way everywhere, through
wlr-foreign-toplevel-management's own activate request (toplevel_focus, a
client of the tests), so no compositor's IPC is involved and the figures
compare. Run by hand after a build, as root:

    bench/wayland/compositors_bench.py [--build-dir build] [--compositors sway,labwc,mir] [--write FILE]
                                       [--json FILE]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
from bench_env import argument_parser, built_programs, clean_env  # noqa: E402
from bench_report import write_json  # noqa: E402
from line_source import LineSource  # noqa: E402
from processes import close_and_wait  # noqa: E402
from sampling import percentile  # noqa: E402
from wayland_desktops import compositor  # noqa: E402
from wayland_client import WaylandTestClient  # noqa: E402

class Focus:
    """toplevel_focus: activates toplevels by title; answers 'sent' once the compositor processed the requests."""

    def __init__(self, path, env):
        self.process = subprocess.Popen([path], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        bufsize=1)
        self.expect("ready")

    def expect(self, wanted):
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise SystemExit("toplevel_focus exited")
            if line.strip() == wanted:
                return

    def activate(self, *titles):
        """Returns CLOCK_MONOTONIC at the request's write; waits for 'sent'."""
        sent = time.monotonic_ns()
        self.process.stdin.write("activate " + " ".join(titles) + "\n")
        self.process.stdin.flush()
        self.expect("sent")
        return sent

    def wait_listed(self, title):
        self.process.stdin.write(f"wait-listed {title}\n")
        self.process.stdin.flush()
        self.expect(f"listed {title}")

    def stop(self):
        close_and_wait(self.process)


def measure(name, args, paths, home):
    desktop = compositor(name, probe=paths["focus"], log_dir=home).start()
    env = dict(clean_env(home, home), **desktop.variables())
    env.pop("COMPOSITOR_PID")
    env["XDG_RUNTIME_DIR"] = home
    children = []
    try:
        focus = Focus(paths["focus"], env)
        children.append(focus)
        client = WaylandTestClient(paths["client"], env)
        children.append(client)
        for title, app_id in (("alpha", "Alpha"), ("beta", "Beta")):
            client.open(title, app_id)
            focus.wait_listed(title)
        client.ignore_output()
        focus.activate("alpha")
        app = LineSource.run([paths["binary"]], dict(env, QT_QPA_PLATFORM="offscreen"))
        children.append(app)
        if app.wait_for(lambda line: line == "Kestrelbay: Monitoring started", timeout=60)[1] is None:
            raise SystemExit("kestrelbay did not start")
        app.collect(quiet=0.3)

        latencies, target = [], "beta"
        for _ in range(args.switches):
            sent = focus.activate(target)
            _, line = app.wait_for(lambda l, n=target.capitalize(): l.startswith("Kestrelbay: " + n), timeout=2)
            if line:
                latencies.append((line[0] - sent) / 1e6)
            app.collect(quiet=0.02)
            target = "alpha" if target == "beta" else "beta"
        if target == "alpha":
            focus.activate("alpha")
        app.collect(quiet=0.1)

        caught = 0
        for _ in range(args.rounds):
            focus.activate("beta", "alpha")
            caught += any(l.startswith("Kestrelbay: Beta") for _, l in app.collect(quiet=0.08))

        focus.activate(*["alpha" if i % 2 == 0 else "beta" for i in range(1000)])
        flood = sum(1 for _, l in app.collect(quiet=0.5, limit=120) if l.startswith("Kestrelbay: "))
        return {"switches": len(latencies), "p50": percentile(latencies, 50), "p99": percentile(latencies, 99),
                "caught": caught, "flood": flood}
    finally:
        for child in reversed(children):
            child.stop()
        desktop.stop()


def version(name):
    if name == "mir":
        package = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "mir-demos"], capture_output=True, text=True)
        return "Mir " + (package.stdout.strip() or "?")
    output = subprocess.run([name, "--version"], capture_output=True, text=True).stdout.strip().splitlines()
    return output[0] if output else "?"


def main():
    parser = argument_parser(switches=200)
    parser.add_argument("--compositors", default="sway,labwc")
    parser.add_argument("--rounds", type=int, default=50)
    args = parser.parse_args()
    paths = dict(zip(("binary", "client", "focus"),
                     built_programs(args.build_dir, "kestrelbay", "wayland_test_client", "toplevel_focus")))
    names = args.compositors.split(",")
    home = tempfile.mkdtemp(prefix="kestrelbay-bench-")
    try:
        results = {name: measure(name, args, paths, home) for name in names}
    finally:
        shutil.rmtree(home, ignore_errors=True)
    rows = [
        ("version", lambda r, n: version(n)),
        ("switches measured", lambda r, n: f"{r['switches']} of {args.switches}"),
        ("latency p50 (activate request to line)", lambda r, n: f"{r['p50']:.2f} ms"),
        ("latency p99", lambda r, n: f"{r['p99']:.2f} ms"),
        (f"steals inside one turn caught (of {args.rounds})", lambda r, n: f"{r['caught']}"),
        ("1,000-switch flood: switches named (of 999)", lambda r, n: f"{r['flood']}"),
    ]
    table = ["| measure | " + " | ".join(names) + " |", "|---" * (len(names) + 1) + "|"]
    table += [f"| {label} | " + " | ".join(cell(results[n], n) for n in names) + " |" for label, cell in rows]
    report = "\n".join(table)
    print(report)
    if args.write:
        with open(args.write, "w") as out:
            out.write(report + "\n")
    write_json(args.json, {"settings": {"switches": args.switches, "rounds": args.rounds},
                           "compositors": {n: dict(results[n], version=version(n)) for n in names}})


if __name__ == "__main__":
    main()
