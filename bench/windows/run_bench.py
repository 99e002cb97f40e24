#!/usr/bin/python3
"""Kestrelbay for Windows under Wine beside the watchers a Windows user could
use instead, all at once on the same switches: a bare SetWinEventHook
listener (the floor) and a GetForegroundWindow poller at 100 ms and at 1 s
(what time trackers do). Latency from the switch to the printed line, short
steals A→B→A caught, a 1,000-switch flood, idle CPU, wakeups, memory and the
size of each exe. Runs in the Debian 13 chroot, whose Wine 10 sends the
foreground event, after `scripts/windows bench`:

    bench/windows/run_bench.py [--build-dir build-windows-bench-debian13] [--switches 100]
        [--rounds 30] [--idle-seconds 60] [--write FILE] [--json FILE]

The switches are made by bench/windows/foreground_switcher.exe with
SetForegroundWindow between the windows of Alpha.exe and Beta.exe, two
programs of their own, so each switch is a change of application for every
watcher. Latency is the switcher's wall-clock stamp just before its call to
the arrival of the watcher's line on this side's pipe: Kestrelbay's line
carries no time of its own, so arrival is the one stamp all four share, and
the pipe's hop out of Wine is in every figure alike.
"""
import os
import random
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
from bench_env import argument_parser  # noqa: E402
from bench_report import publish, side_figures, table, write_json  # noqa: E402
from line_source import LineSource  # noqa: E402
from sampling import cpu_ns, idle_cost, percentile, status_kib  # noqa: E402
from wine_desktop import WineDesktop, watching_unsupported, wine_version  # noqa: E402

# FILETIME counts 100 ns ticks from 1601; the Unix epoch is this many of them later.
EPOCH_TICKS = 116444736000000000
GAPS_MS = (0, 1, 10)
FLOOD = 1000
NAMES = ("Alpha", "Beta")


def wall_ns(filetime):
    return (int(filetime) - EPOCH_TICKS) * 100


class Watcher:
    """One program that prints a line per foreground change it sees, and the
    application each of its lines names."""

    def __init__(self, key, label, exe, args, first_line, interval=0.0):
        self.key, self.label, self.exe, self.args = key, label, exe, args
        self.first_line = first_line  # what it prints once it watches
        self.interval = interval  # between a poller's looks; 0 for one that is told
        # How long a switch may take to reach its output.
        self.patience = interval + 1.0 if interval else 2.0
        self.source = None
        self.pid = None
        self.latencies = []
        self.steals = {}
        self.flood = 0
        self.missing = ""

    def name(self, line):
        if self.key == "kestrelbay":
            if not line.startswith("Kestrelbay: ") or line == "Kestrelbay: Monitoring started":
                return None
            name = line[len("Kestrelbay: "):]
            name = name[:-2] if name.endswith(" *") else name
            # A program without a version resource goes by its file's name.
            return name[:-4] if name.lower().endswith(".exe") else name
        parts = line.split(" ", 2)
        return parts[2] if len(parts) == 3 and parts[0].isdigit() else None

    def names(self, pairs):
        return [n for n in (self.name(line) for _, line in pairs) if n]

    def latest(self):
        """The application its latest line names, or None before its first."""
        named = [n for n in map(self.name, self.source.lines()) if n]
        return named[-1] if named else None

    def catch_up(self, name):
        """Waits until its latest line names `name`: a poller may not have looked yet."""
        if self.latest() != name:
            self.source.wait_for(lambda line: self.name(line) == name, self.patience)


def linux_pid(process, exe):
    """The Linux process that runs `exe`: the one started, or one it started
    (Wine's loader runs the program in the process it was started as, and
    names it after the exe; a wrapper may stand between)."""
    wanted = os.path.basename(exe).encode()

    def read(pid, what):
        try:
            with open(f"/proc/{pid}/{what}", "rb") as source:
                return source.read()
        except OSError:
            return b""

    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            stat = read(entry, "stat")
            if stat:
                children.setdefault(int(stat.rsplit(b")", 1)[1].split()[1]), []).append(int(entry))
    queue = [process.pid]
    while queue:
        pid = queue.pop(0)
        if wanted in read(pid, "cmdline"):
            return pid
        queue += children.get(pid, [])
    raise SystemExit(f"no process of {os.path.basename(exe)} found under pid {process.pid}")


def wineserver(prefix):
    """The pid of the wineserver of `prefix`, which has it in its environment; None without one."""
    wanted = f"WINEPREFIX={prefix}".encode()
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/comm") as comm:
                if not comm.read().startswith("wineserver"):
                    continue
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    return int(entry)
        except (OSError, ValueError):
            continue
    return None


def changes(names, first):
    """How many of `names` differ from the name before them: switches named."""
    count, previous = 0, first
    for name in names:
        if name in NAMES and name != previous:
            count += 1
        previous = name
    return count


class Bench:
    def __init__(self, args):
        self.args = args
        self.bin = os.path.join(args.build_dir, "bin")
        for program in ("Alpha.exe", "Beta.exe", "foreground_switcher.exe", "foreground_listener.exe",
                        "foreground_poller.exe"):
            if not os.path.exists(os.path.join(self.bin, program)):
                raise SystemExit(f"{os.path.join(self.bin, program)} is missing: run scripts/windows bench first")
        self.watchers = [
            Watcher("kestrelbay", "Kestrelbay", "kestrelbay.exe", [], "Kestrelbay: Monitoring started"),
            Watcher("listener", "bare listener", "foreground_listener.exe", [], "listening"),
            Watcher("poller_100ms", "poller 100 ms", "foreground_poller.exe", ["100"], "polling every 100 ms", 0.1),
            Watcher("poller_1s", "poller 1 s", "foreground_poller.exe", ["1000"], "polling every 1000 ms", 1.0),
        ]
        self.children = []
        self.desktop = None
        self.levelled = 0  # steals after which Wine sent no event for Alpha's return

    # -- programs ----------------------------------------------------------
    def start(self, exe, args, stdin=subprocess.DEVNULL):
        process = self.desktop.spawn(exe, *args, stdin=stdin, stdout=subprocess.PIPE)
        source = LineSource(process.stdout, time.time_ns, process)
        self.children.append(source)
        return source

    def start_watchers(self):
        for watcher in self.watchers:
            if not os.path.exists(os.path.join(self.bin, watcher.exe)):
                watcher.missing = f"{watcher.exe} was not built"
                continue
            watcher.source = self.start(watcher.exe, watcher.args)
            if watcher.source.wait_for(lambda line, w=watcher: line == w.first_line, 30)[1] is None:
                status = watcher.source.process.poll()
                watcher.missing = (f"{watcher.exe} printed no \"{watcher.first_line}\" line within 30 s"
                                   + (f" (it ended with status {status})" if status is not None else ""))
                watcher.source.ignore_rest()
                watcher.source = None
                continue
            watcher.pid = linux_pid(watcher.source.process, watcher.exe)
        self.watching = [w for w in self.watchers if w.source]

    def command(self, text, expect, timeout=30):
        """Sends the switcher a command; the words of its answer."""
        self.switcher.process.stdin.write(text + "\n")
        self.switcher.process.stdin.flush()
        _, reply = self.switcher.wait_for(lambda line: expect(line.split()), timeout)
        if reply is None:
            raise SystemExit(f"the switcher did not answer \"{text}\"")
        return reply[1].split()

    def settle(self, quiet=0.1):
        for watcher in self.watching:
            watcher.source.collect(quiet=quiet)

    def alpha_in_front(self):
        """Alpha in front as far as Wine knows (its server, not yet every watcher)."""
        if self.command("which", lambda w: w[:1] == ["front"])[1:] != ["Alpha"]:
            self.command("front Alpha", lambda w: w[1:3] == ["front", "Alpha"])
            self.settle(0.1)

    def level(self):
        """Alpha in front for Wine and in the latest line of every watcher that
        is told. After some short steals Wine's server has Alpha back in front
        but sent no event for it: a watcher that records changes of
        application, as Kestrelbay does, then takes the next steal's Beta for
        no change. A switch to Beta and back puts them all level."""
        self.alpha_in_front()
        told = [w for w in self.watching if not w.interval]
        if all(w.latest() == "Alpha" for w in told):
            return
        self.levelled += 1
        for name in ("Beta", "Alpha"):
            self.command(f"front {name}", lambda w, n=name: w[1:3] == ["front", n])
            for watcher in told:
                watcher.catch_up(name)

    def all_see_alpha(self):
        """Alpha in front, and every watcher's latest line naming it."""
        self.alpha_in_front()
        for watcher in self.watching:
            watcher.catch_up("Alpha")

    # -- the parts ---------------------------------------------------------
    def latency(self):
        # A pause of a random part of the slow poller's interval before each
        # switch, or the switches would keep step with its looks.
        slowest = max(w.interval for w in self.watching)
        pauses = random.Random(1)
        target = "Beta"
        for _ in range(self.args.switches):
            time.sleep(pauses.uniform(0, slowest))
            sent = wall_ns(self.command(f"front {target}", lambda w, t=target: w[1:3] == ["front", t])[0])
            for watcher in self.watching:
                _, line = watcher.source.wait_for(lambda l, w=watcher, t=target: w.name(l) == t, watcher.patience)
                if line:
                    watcher.latencies.append((line[0] - sent) / 1e6)
            target = "Alpha" if target == "Beta" else "Beta"

    def steals(self):
        for gap in GAPS_MS:
            caught = {w.key: 0 for w in self.watching}
            for _ in range(self.args.rounds):
                self.level()
                self.command(f"steal {gap}", lambda w: w[2:3] == ["steal"])
                # Lines are stamped as they come: one wait for all, then each one's read.
                time.sleep(0.1)
                for watcher in self.watching:
                    caught[watcher.key] += "Beta" in watcher.names(watcher.source.collect(quiet=0.02))
            for watcher in self.watching:
                watcher.steals[gap] = caught[watcher.key]

    def flood(self):
        self.all_see_alpha()
        self.command(f"flood {FLOOD}", lambda w: w[:1] == ["flood"], timeout=120)
        for watcher in self.watching:
            # Quiet for longer than the slow poller's interval: its last look may still come.
            watcher.flood = changes(watcher.names(watcher.source.collect(quiet=1.2, limit=60)), "Alpha")

    def idle(self):
        self.settle(1.2)
        pids = {w.key: w.pid for w in self.watching}
        server = wineserver(self.desktop.prefix)
        server_before = cpu_ns(server) if server else None
        started = time.monotonic()
        cost = idle_cost(pids, self.args.idle_seconds)
        seconds = time.monotonic() - started
        self.server_cpu = ((cpu_ns(server) - server_before) / 1e6 * 60.0 / seconds) if server else None
        for watcher in self.watching:
            watcher.idle = cost[watcher.key]
            watcher.hwm_mib = status_kib(watcher.pid, "VmHWM") / 1024.0

    def run(self):
        unsupported = watching_unsupported()
        if unsupported:
            raise SystemExit(f"no bench here: {unsupported} (run it in the Debian 13 chroot)")
        # Wine takes only an absolute prefix.
        self.desktop = WineDesktop(os.path.abspath(self.args.build_dir))
        try:
            self.desktop.start()
            for name in NAMES:
                self.start(f"{name}.exe", []).ignore_rest()
            self.switcher = self.start("foreground_switcher.exe", [], stdin=subprocess.PIPE)
            if self.switcher.wait_for(lambda line: line == "ready", 30)[1] is None:
                raise SystemExit("the switcher found no windows Alpha and Beta")
            self.start_watchers()
            self.all_see_alpha()
            self.latency()
            self.steals()
            self.flood()
            self.idle()
            self.switcher.process.stdin.write("quit\n")
            self.switcher.process.stdin.flush()
        finally:
            for child in reversed(self.children):
                child.stop()
            self.desktop.stop()

    # -- the report --------------------------------------------------------
    def report(self):
        a = self.args
        rows, shown = [], self.watchers

        def row(label, value):
            rows.append([label] + [value(w) if w.source else "—" for w in shown])
        row("switches measured", lambda w: f"{len(w.latencies)} of {a.switches}")
        row("latency p50 (switch to line)", lambda w: f"{percentile(w.latencies, 50):.2f} ms")
        row("latency p99", lambda w: f"{percentile(w.latencies, 99):.2f} ms")
        for gap in GAPS_MS:
            row(f"{gap} ms steals caught (of {a.rounds})", lambda w, g=gap: str(w.steals[g]))
        row(f"{FLOOD:,}-switch flood: switches named (of {FLOOD - 1})", lambda w: str(w.flood))
        row(f"idle CPU per minute (over {a.idle_seconds:.0f} s)", lambda w: f"{w.idle[0]:.2f} ms")
        row("idle wakeups per second (context switches)", lambda w: f"{w.idle[1]:.2f}")
        row("RSS (VmRSS)", lambda w: f"{w.idle[2]:.1f} MiB")
        row("peak RSS (VmHWM)", lambda w: f"{w.hwm_mib:.1f} MiB")
        row("exe size", lambda w: f"{self.size(w):,} B")
        notes = [f"{w.label}: {w.missing}" for w in self.watchers if w.missing]
        notes.append(f"Steals after which Wine sent no foreground event for Alpha's return: {self.levelled}.")
        server = (f"wineserver, shared by all: {self.server_cpu:.2f} ms CPU per minute while idle."
                  if self.server_cpu is not None else "")
        publish(table(["measure"] + [w.label for w in shown], rows) + "\n\n" + " ".join(notes + [server]), a.write,
                "Windows watcher benchmark (Wine)",
                f"One run of `bench/windows/run_bench.py` under Wine on Xvfb with openbox, {os.cpu_count()} cores.")

    def size(self, watcher):
        return os.path.getsize(os.path.join(self.bin, watcher.exe))

    def figures(self):
        sides = {}
        for w in self.watchers:
            if not w.source:
                sides[w.key] = None
                continue
            sides[w.key] = side_figures(w.latencies, w.idle, flood=w.flood, hwm_mib=w.hwm_mib,
                                        exe_bytes=self.size(w),
                                        **{f"steals_{gap}ms": w.steals[gap] for gap in GAPS_MS})
        a = self.args
        return dict(sides, settings={"switches": a.switches, "rounds": a.rounds, "idle_seconds": a.idle_seconds,
                                     "flood": FLOOD},
                    missing={w.key: w.missing for w in self.watchers if w.missing}, levelled=self.levelled,
                    wineserver_idle_cpu_ms_per_min=self.server_cpu, wine="Wine %d.%d" % wine_version())


def main():
    parser = argument_parser(switches=100)
    parser.set_defaults(build_dir="build-windows-bench" + os.environ.get("KESTRELBAY_BUILD_SUFFIX", ""))
    parser.add_argument("--idle-seconds", type=float, default=60.0)
    parser.add_argument("--rounds", type=int, default=30)
    args = parser.parse_args()
    bench = Bench(args)
    bench.run()
    bench.report()
    write_json(args.json, bench.figures())


if __name__ == "__main__":
    main()
