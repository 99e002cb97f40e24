#!/usr/bin/python3
"""Every comparison docs/comparison.md quotes, in one go, on the current tree: each
bench of bench/ is run several times with --json, and the medians (and, beside
a peer measured in the same run, the median of the runs' ratios ours/theirs)
go into one dated results file, with the raw figures of every run beside it.
bench/run installs what is needed, builds, and runs this as root (sway runs as
nobody):

    bench/run [--quick] [--runs N] [--only PART,...] [--out DIR]

A part that fails is written up as failed, and the exit status is then 1; so
it is when a goal of the soak, the flood or the quit times is not met.
"""
import argparse
import datetime
import glob
import json
import math
import os
import platform
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts", "lib"))
from bench_env import usable_cores  # noqa: E402
from bench_report import table  # noqa: E402

PYTHON = "/usr/bin/python3"
CHROOT = "/var/cache/kestrelbay/debian13"
CHROOT_BUILD = "build-debian13"

# Settings of each part per mode; a bench's own defaults are the full ones.
MODES = {
    "quick": {"runs": 3, "switches": 200, "rounds": 30, "idle": 15, "kwin_switches": 200, "floods": 3,
              "quit_rounds": 10, "window_runs": 3, "window_idle": 10, "repetitions": 3,
              "soak_switches": 10000, "soak_every": 2000,
              "windows_runs": 1, "windows_switches": 20, "windows_rounds": 10, "windows_idle": 15},
    "full": {"runs": 5, "switches": 200, "rounds": 50, "idle": 60, "kwin_switches": 200, "floods": 10,
             "quit_rounds": 20, "window_runs": 3, "window_idle": 30, "repetitions": 5,
             "soak_switches": 100000, "soak_every": 10000,
             "windows_runs": 3, "windows_switches": 60, "windows_rounds": 30, "windows_idle": 60},
}


def capture(argv, **kwargs):
    """The first line a program prints, or "?" when it cannot run."""
    try:
        done = subprocess.run(argv, capture_output=True, text=True, timeout=600, **kwargs)
    except (OSError, subprocess.TimeoutExpired):
        return "?"
    lines = (done.stdout or done.stderr).strip().splitlines()
    return lines[0].strip() if lines else "?"


def package(name):
    return capture(["dpkg-query", "-W", "-f=${Version}", name])


def loadavg():
    return [round(value, 2) for value in os.getloadavg()]


def median(values):
    values = [v for v in values if v is not None and not (isinstance(v, float) and math.isnan(v))]
    return statistics.median(values) if values else float("nan")


def ratios(ours, theirs):
    """ours/theirs of each run in which both are numbers and theirs is not 0."""
    return [o / t for o, t in zip(ours, theirs)
            if o is not None and t and not math.isnan(o) and not math.isnan(t)]


def ratio_text(values, runs):
    if not values:
        return "— (theirs 0 or missing)"
    text = f"{median(values):.3g}× ({min(values):.3g}–{max(values):.3g})"
    return text if len(values) == runs else f"{text}, {len(values)} of {runs} runs"


def duration(seconds):
    """A time in the unit that suits it."""
    if seconds is None or math.isnan(seconds):
        return "—"
    for unit, scale in (("s", 1), ("ms", 1e-3), ("µs", 1e-6)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"


SECONDS_PER = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def number(value, unit="", digits=2):
    return "—" if value is None or (isinstance(value, float) and math.isnan(value)) else f"{value:.{digits}f}{unit}"


class Runner:
    """Runs the benches, keeps every run's figures and log, and writes the results."""

    def __init__(self, args, settings, stamp):
        self.args, self.s = args, settings
        self.work = os.path.join(ROOT, "build-bench-run", stamp)  # inside the checkout: the chroot sees it too
        os.makedirs(self.work, exist_ok=True)
        self.sections, self.raw, self.failed, self.unmet, self.count = [], {}, [], [], 0

    def bench(self, part, argv, timeout=3600, chroot=False):
        """Runs one bench with --json; (figures or None, a note on what went wrong)."""
        self.count += 1
        json_path = os.path.join(self.work, f"{self.count:03d}-{part}.json")
        log_path = os.path.join(self.work, f"{self.count:03d}-{part}.log")
        argv = argv + ["--json", json_path]
        if chroot:
            argv = ["bash", os.path.join(ROOT, "scripts", "debian"), "13"] + argv
        print(f"[{time.strftime('%H:%M:%S')}] {part}: {' '.join(argv)}", flush=True)
        with open(log_path, "w") as log:
            try:
                status = subprocess.run(argv, cwd=ROOT, stdout=log, stderr=subprocess.STDOUT, timeout=timeout,
                                        stdin=subprocess.DEVNULL).returncode
            except subprocess.TimeoutExpired:
                status = f"timed out after {timeout} s"
        figures = None
        if os.path.exists(json_path):
            with open(json_path) as source:
                figures = json.load(source)
        note = ""
        if status != 0:
            with open(log_path) as log:
                lines = log.read().strip().splitlines()
            # The first line often says what went wrong, the last ones where it ended.
            tail = lines[:1] + ["…"] + lines[-4:] if len(lines) > 5 else lines
            note = f"exit status {status}; log {log_path}; its first and last lines: " + " / ".join(tail)
            print(f"    {note}", flush=True)
        return figures, note

    def part(self, key, title, how, measure):
        """Runs one comparison: measure() gives (Markdown, raw figures, notes on
        failed runs, goals not met); a part that raises is written up as failed."""
        if self.args.only and key not in self.args.only:
            return
        start_load, started = loadavg(), time.monotonic()
        try:
            text, raw, failures, unmet = measure()
        except Exception as error:  # whatever went wrong, the file says so
            text, raw, failures, unmet = "", {}, [f"{type(error).__name__}: {error}"], []
        end_load, seconds = loadavg(), time.monotonic() - started
        status = "FAILED" if failures else ("goal not met" if unmet else "ok")
        lines = [f"## {title}", "", f"How measured: {how}", "",
                 f"Status: **{status}**. Load average (1, 5, 15 min) {start_load} at the start, {end_load} at the "
                 f"end; {seconds:.0f} s.", ""]
        lines += [f"- FAILED: {failure}" for failure in failures]
        lines += [f"- goal not met: {goal}" for goal in unmet]
        if failures or unmet:
            lines.append("")
        if text:
            lines += [text, ""]
        self.sections.append("\n".join(lines))
        self.raw[key] = {"status": status, "load_start": start_load, "load_end": end_load, "seconds": seconds,
                         "failures": failures, "goals_not_met": unmet, "figures": raw}
        if failures:
            self.failed.append(key)
        if unmet:
            self.unmet.append(key)

    def repeated(self, part, argv, runs=None, **kwargs):
        """The bench run `runs` times: (the figures of the runs that gave them, failure notes)."""
        got, failures = [], []
        for run in range(runs or self.s["runs"]):
            figures, note = self.bench(part, argv, **kwargs)
            if figures is None:
                failures.append(f"run {run + 1}: {note or 'no figures written'}")
            else:
                got.append(figures)
        if not got and not failures:
            failures.append("no run")
        return got, failures

    # The comparisons, in the order of docs/comparison.md.

    def peers(self, part, argv, ours, theirs, theirs_label, measures):
        runs, failures = self.repeated(part, argv)
        if not runs:
            return "", {"runs": runs}, failures, []
        rows = []
        for label, field, unit, digits in measures:
            o = [r[ours].get(field) for r in runs]
            t = [r[theirs].get(field) for r in runs]
            rows.append((label, number(median(o), unit, digits), number(median(t), unit, digits),
                         ratio_text(ratios(o, t), len(runs))))
        text = (f"Medians of {len(runs)} runs; the ratio is the median (lowest–highest) of the runs' own "
                f"ratios.\n\n" + table(["measure", "Kestrelbay", theirs_label, "ours/theirs"], rows))
        return text, {"runs": runs}, failures, []

    def x11(self):
        s = self.s
        steals = [(f"steals A→B→A caught, B held {ms} ms (of {s['rounds']})", f"steals_{ms}ms", "", 0)
                  for ms in (0, 1, 10)]
        text, raw, failures, unmet = self.peers(
            "x11", [PYTHON, "bench/x11/run_bench.py", "--build-dir", self.args.build_dir, "--switches",
                    str(s["switches"]), "--rounds", str(s["rounds"]), "--idle-seconds", str(s["idle"])],
            "kestrelbay", "xprop", "xprop -spy", self.latency_measures() + steals + [
                ("1,000-switch flood: switches named (of 999)", "flood", "", 0)] + self.idle_measures())
        if raw["runs"]:
            happened = {key: median([r["steals_happened"][key] for r in raw["runs"]]) for key in ("0ms", "1ms", "10ms")}
            text += ("\n\nSteals that happened per the X server (medians): "
                     + ", ".join(f"{k} {v:.0f}" for k, v in happened.items()) + ".")
        return text, raw, failures, unmet

    def latency_measures(self):
        return [(f"switches measured (of {self.s['switches']})", "measured", "", 0),
                ("latency p50", "p50_ms", " ms", 2),
                ("latency p99", "p99_ms", " ms", 2)]

    def idle_measures(self):
        return [(f"idle CPU a minute (over {self.s['idle']} s)", "idle_cpu_ms_per_min", " ms", 2),
                ("idle wakeups a second", "wakeups_per_s", "", 2), ("resident memory", "rss_mib", " MiB", 1)]

    def sway(self):
        s = self.s
        return self.peers(
            "sway", [PYTHON, "bench/wayland/run_bench.py", "--build-dir", self.args.build_dir, "--switches",
                     str(s["switches"]), "--rounds", str(s["rounds"]), "--idle-seconds", str(s["idle"])],
            "kestrelbay", "swaymsg", "swaymsg subscribe", self.latency_measures() + [
                (f"steals inside one sway command caught (of {s['rounds']})", "steals", "", 0),
                ("1,000-switch flood: switches named (of 999)", "flood", "", 0)] + self.idle_measures())

    def compositors(self):
        s = self.s
        argv = ["bench/wayland/compositors_bench.py", "--switches", str(s["switches"]), "--rounds", str(s["rounds"])]
        where = self.compositors_where
        if where == "chroot":
            build = self.bench_build_in_chroot()
            if build:
                return "", {}, [build], []
            runs, failures = self.repeated("compositors", ["python3"] + argv + [
                "--build-dir", CHROOT_BUILD, "--compositors", "sway,labwc,mir"], chroot=True)
        else:
            runs, failures = self.repeated("compositors", [PYTHON] + argv + [
                "--build-dir", self.args.build_dir, "--compositors", "sway"])
        if not runs:
            return "", {"where": where}, failures, []
        names = list(runs[0]["compositors"])
        measures = [("version", None), (f"switches measured (of {s['switches']})", ("switches", "", 0)),
                    ("latency p50 (activate request to line)", ("p50", " ms", 2)), ("latency p99", ("p99", " ms", 2)),
                    (f"steals inside one turn caught (of {s['rounds']})", ("caught", "", 0)),
                    ("1,000-switch flood: switches named (of 999)", ("flood", "", 0))]
        rows = []
        for label, spec in measures:
            if spec is None:
                rows.append([label] + [runs[0]["compositors"][n]["version"] for n in names])
            else:
                field, unit, digits = spec
                rows.append([label] + [number(median([r["compositors"][n][field] for r in runs]), unit, digits)
                                       for n in names])
        text = f"Medians of {len(runs)} runs, {self.compositors_note}.\n\n" + table(["measure"] + names, rows)
        return text, {"where": where, "runs": runs}, failures, []

    def bench_build_in_chroot(self):
        """Builds the compositors bench's programs in the chroot; a failure note, or ""."""
        argv = ["bash", os.path.join(ROOT, "scripts", "debian"), "13", "bash", "-c",
                ". scripts/lib/common.sh && build_preset default kestrelbay wayland_test_client toplevel_focus"]
        log_path = os.path.join(self.work, "chroot-build.log")
        print(f"[{time.strftime('%H:%M:%S')}] building in the Debian 13 chroot (log {log_path})", flush=True)
        with open(log_path, "w") as log:
            status = subprocess.run(argv, cwd=ROOT, stdout=log, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL).returncode
        return "" if status == 0 else f"the build in the Debian 13 chroot failed (status {status}); log {log_path}"

    def kwin(self):
        runs, failures = self.repeated("kwin", [PYTHON, "bench/kwin/run_bench.py", "--build-dir", self.args.build_dir,
                                                "--switches", str(self.s["kwin_switches"])])
        if not runs:
            return "", {"runs": runs}, failures, []
        k = [r["kestrelbay"] for r in runs]

        def middle(field, unit="", digits=2):
            return number(median([x[field] for x in k]), unit, digits)
        rows = [(f"switches measured (of {self.s['kwin_switches']})", middle("measured", "", 0)),
                ("latency p50 (KWin's call on the bus to the line)", middle("p50_ms", " ms")),
                ("latency p99", middle("p99_ms", " ms")),
                ("1,000-switch flood in one script run: named (of 999)", middle("flood", "", 0)),
                ("flood: lines exactly as expected, in order",
                 f"{sum(x['flood_in_order'] for x in k)} of {len(k)} runs"),
                ("flood: from loading the script to the last line", middle("flood_seconds", " s"))]
        return (f"Medians of {len(runs)} runs, on kwin-wayland {runs[0]['kwin']}.\n\n"
                + table(["measure", "Kestrelbay"], rows)), {"runs": runs}, failures, []

    # The watchers of bench/windows/run_bench.py: its JSON keys and the table's headings.
    WINDOWS_SIDES = (("kestrelbay", "Kestrelbay"), ("listener", "bare listener"), ("poller_100ms", "poller 100 ms"),
                     ("poller_1s", "poller 1 s"))

    def windows(self):
        """Under Wine 10 in the Debian 13 chroot: the Windows build with its
        peers, then the bench; the bare listener is the baseline of the ratios."""
        s = self.s
        build = self.in_chroot("windows-build", "bash scripts/windows bench")
        if build:
            return "", {}, [build], []
        runs, failures = self.repeated("windows", [
            "python3", "bench/windows/run_bench.py", "--build-dir", "build-windows-bench-debian13", "--switches",
            str(s["windows_switches"]), "--rounds", str(s["windows_rounds"]), "--idle-seconds",
            str(s["windows_idle"])], runs=s["windows_runs"], chroot=True)
        if not runs:
            return "", {"runs": runs}, failures, []
        measures = [(f"switches measured (of {s['windows_switches']})", "measured", "", 0),
                    ("latency p50 (switch to line)", "p50_ms", " ms", 2), ("latency p99", "p99_ms", " ms", 2)]
        measures += [(f"steals A→B→A caught, B held {ms} ms (of {s['windows_rounds']})", f"steals_{ms}ms", "", 0)
                     for ms in (0, 1, 10)]
        measures += [("1,000-switch flood: switches named (of 999)", "flood", "", 0),
                     (f"idle CPU a minute (over {s['windows_idle']} s)", "idle_cpu_ms_per_min", " ms", 2),
                     ("idle wakeups a second", "wakeups_per_s", "", 2), ("resident memory (VmRSS)", "rss_mib", " MiB", 1),
                     ("peak resident memory (VmHWM)", "hwm_mib", " MiB", 1), ("exe size", "exe_bytes", None, 0)]
        rows = []
        for label, field, unit, digits in measures:
            sides = {key: [r[key].get(field) for r in runs if r.get(key)] for key, _ in self.WINDOWS_SIDES}
            row = [label] + [("—" if not v else f"{median(v):,.0f} B" if unit is None else
                              number(median(v), unit, digits)) for v in sides.values()]
            ours = [r["kestrelbay"].get(field) if r.get("kestrelbay") else None for r in runs]
            floor = [r["listener"].get(field) if r.get("listener") else None for r in runs]
            row.append(ratio_text(ratios(ours, floor), len(runs)) if any(o is not None for o in ours) else "—")
            rows.append(row)
        missing = sorted({f"{key}: {why}" for r in runs for key, why in r.get("missing", {}).items()})
        server = median([r.get("wineserver_idle_cpu_ms_per_min") for r in runs])
        text = (f"Medians of {len(runs)} runs on {runs[0].get('wine', 'Wine')}; the ratio is the median "
                f"(lowest–highest) of the runs' own ratios Kestrelbay/bare listener.\n\n"
                + table(["measure"] + [label for _, label in self.WINDOWS_SIDES] + ["Kestrelbay/listener"], rows)
                + f"\n\nwineserver, which every Win32 call that asks it goes through, used "
                  f"{number(server, ' ms', 2)} of CPU a minute while all four were idle (shared; not in their rows). "
                  f"After {number(median([r.get('levelled') for r in runs]), '', 0)} of each run's "
                  f"{3 * s['windows_rounds']} steals (median) Wine sent no foreground event for Alpha's return, "
                  f"though its server had Alpha in front again; a switch to Beta and back then put every watcher "
                  f"level before the next steal, so that none took that steal's Beta for no change.")
        # Kestrelbay unmeasured is this part's failure, whatever its peers gave.
        failures += [f"not measured: {why}" for why in missing]
        return text, {"runs": runs}, failures, []

    def in_chroot(self, part, command):
        """A shell command in the Debian 13 chroot; a failure note, or ""."""
        log_path = os.path.join(self.work, f"{part}.log")
        print(f"[{time.strftime('%H:%M:%S')}] {part}: {command} in the Debian 13 chroot (log {log_path})", flush=True)
        with open(log_path, "w") as log:
            status = subprocess.run(["bash", os.path.join(ROOT, "scripts", "debian"), "13", "bash", "-c", command],
                                    cwd=ROOT, stdout=log, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL).returncode
        return "" if status == 0 else f"{command} failed in the Debian 13 chroot (status {status}); log {log_path}"

    def flood(self):
        s = self.s
        runs, failures = self.repeated("flood", [PYTHON, "bench/wayland/flood_bench.py", "--build-dir",
                                                 self.args.build_dir, "--runs", str(s["floods"])], runs=1)
        if not runs:
            return "", {"runs": runs}, failures, []
        r = runs[0]
        floods = r["floods"]
        expected = r["settings"]["switches"] - 1
        seconds = [f["seconds"] for f in floods]
        rows = [("floods printing every switch", f"{r['complete']} of {r['settings']['runs']}"),
                (f"switches printed per flood (of {expected:,})", ", ".join(str(f["named"]) for f in floods)),
                ("seconds per flood: median (lowest–highest)",
                 f"{median(seconds):.1f} ({min(seconds):.1f}–{max(seconds):.1f})" if seconds else "—"),
                ("connections dropped by sway", str(r["dropped_connections"])),
                ("busy processes beside it", str(r["settings"]["busy_processes"]))]
        unmet = [] if r["complete"] == r["settings"]["runs"] else [
            f"{r['settings']['runs'] - r['complete']} floods did not print every switch"]
        return table(["measure", "Kestrelbay"], rows), {"runs": runs}, failures, unmet

    def quit(self):
        runs, failures = self.repeated("quit", [PYTHON, "bench/quit/run_bench.py", "--build-dir", self.args.build_dir,
                                                "--rounds", str(self.s["quit_rounds"])], runs=1)
        if not runs:
            return "", {"runs": runs}, failures, []
        rows, unmet = [], []
        for way in runs[0]["ways"]:
            ok = sum(1 for status in way["statuses"] if status == 0)
            met = ok == len(way["statuses"]) and max(way["seconds"]) < runs[0]["settings"]["goal_s"]
            if not met:
                unmet.append(f"{way['desktop']}, {way['way']}: not every round ended with 0 within 1 s")
            rows.append((way["desktop"], way["way"], f"{ok} of {len(way['statuses'])}",
                         f"{median(way['seconds']) * 1000:.0f} ms", f"{max(way['seconds']) * 1000:.0f} ms",
                         "yes" if met else "NO"))
        return (f"{self.s['quit_rounds']} rounds per way and desktop.\n\n"
                + table(["desktop", "told by", "ended with status 0", "median", "slowest", "all within 1 s"], rows)
                ), {"runs": runs}, failures, unmet

    def window(self):
        if not os.access(self.args.window_baseline, os.X_OK):
            return "", {}, [f"the baseline binary {self.args.window_baseline} is missing (bench/run builds it)"], []
        runs, failures = self.repeated("window", [PYTHON, "bench/window/run_bench.py", "--build-dir",
                                                  self.args.build_dir, "--baseline", self.args.window_baseline,
                                                  "--runs", str(self.s["window_runs"]), "--idle-seconds",
                                                  str(self.s["window_idle"])], runs=1)
        if not runs:
            return "", {"runs": runs}, failures, []
        rows = []
        for desktop, variants in runs[0]["desktops"].items():
            ours, base, closed = variants["this build"], variants["baseline"], variants["window closed"]
            for index, label, unit, digits in ((0, "CPU a minute", " ms", 1), (1, "wakeups a second", "", 2)):
                o, b = [x[index] for x in ours], [x[index] for x in base]
                rows.append((desktop, label, number(median(o), unit, digits), number(median(b), unit, digits),
                             ratio_text(ratios(o, b), len(o)),
                             number(median([x[index] for x in closed]), unit, digits)))
        text = (f"Medians of {self.s['window_runs']} runs, the three binaries alternating within each run; the ratio is "
                f"the median of the runs' own.\n\n"
                + table(["desktop", "measure", "window open", "baseline, window open", "ours/baseline",
                         "window never opened"], rows))
        return text, {"runs": runs}, failures, []

    def gbench(self, part, binary, pairs):
        """Google Benchmark: each run one start of the binary, its figure the
        median of its repetitions; ours beside the baseline of the same start."""
        path = os.path.join(self.args.build_dir, "bin", binary)
        runs, failures = [], []
        for run in range(self.s["runs"]):
            self.count += 1
            out = os.path.join(self.work, f"{self.count:03d}-{part}.json")
            argv = [path, f"--benchmark_repetitions={self.s['repetitions']}", "--benchmark_report_aggregates_only=true",
                    f"--benchmark_out={out}", "--benchmark_out_format=json"]
            print(f"[{time.strftime('%H:%M:%S')}] {part}: {' '.join(argv)}", flush=True)
            done = subprocess.run(argv, cwd=ROOT, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                                  env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
            if done.returncode != 0 or not os.path.exists(out):
                failures.append(f"run {run + 1}: exit status {done.returncode}: {done.stderr.strip()[-300:]}")
                continue
            with open(out) as source:
                report = json.load(source)
            # In seconds, whatever unit each benchmark reports in.
            medians = {b["run_name"]: {clock: b[clock] * SECONDS_PER[b["time_unit"]]
                                       for clock in ("cpu_time", "real_time")}
                       for b in report["benchmarks"] if b.get("aggregate_name") == "median"}
            runs.append({"context": report["context"], "medians": medians})
        if not runs:
            return "", {"runs": runs}, failures, []
        rows = []
        for label, ours, baseline in pairs:
            for clock in ("cpu_time", "real_time"):
                o = [r["medians"][ours][clock] for r in runs if ours in r["medians"]]
                row = [label, "CPU" if clock == "cpu_time" else "wall", duration(median(o))]
                if baseline:
                    b = [r["medians"][baseline][clock] for r in runs if baseline in r["medians"]]
                    row += [duration(median(b)), ratio_text(ratios(o, b), len(runs))]
                else:
                    row += ["—", "—"]
                rows.append(row)
        context = runs[0]["context"]
        text = (f"Medians of {len(runs)} starts of `{binary}`, each the median of {self.s['repetitions']} "
                f"repetitions (Google Benchmark {package('libbenchmark-dev')}, library built as "
                f"{context.get('library_build_type', '?')}).\n\n"
                + table(["benchmark", "clock", "ours", "baseline", "ours/baseline"], rows))
        return text, {"runs": runs}, failures, []

    def soak(self):
        s = self.s
        texts, raw, failures, unmet = [], {}, [], []
        for desktop in ("x11", "sway"):
            runs, failed = self.repeated(f"soak-{desktop}", [
                PYTHON, "bench/soak/run_soak.py", "--build-dir", self.args.build_dir, "--desktop", desktop,
                "--switches", str(s["soak_switches"]), "--every", str(s["soak_every"])], runs=1)
            failures += [f"{desktop}: {f}" for f in failed if not runs]
            if not runs:
                continue
            r = runs[0]
            raw[desktop] = r
            first, last = r["samples"][0], r["samples"][-1]
            unmet += [f"{desktop}: {g['goal']} ({g['measured']})" for g in r["goals"] if not g["met"]]
            rows = [(f"{r['label']}: {row['switches']:,} switches", f"{row['seconds']:.0f} s",
                     f"{row['rss_kib'] / 1024:.2f} MiB", str(row["fds"]), row["resources_text"])
                    for row in (first, last)]
            texts.append(f"{r['label']} ({r['setup']})\n\n"
                         + table(["after", "elapsed", "RSS", "open fds", r["resources_heading"]], rows) + "\n\n"
                         + table(["goal", "measured", "met"],
                                 [(g["goal"], g["measured"], "yes" if g["met"] else "NO") for g in r["goals"]])
                         + f"\n\n{r['seconds']:.0f} s, {r['seconds'] * 1000 / s['soak_switches']:.2f} ms a switch.")
        return "\n\n".join(texts), raw, failures, unmet


def git(*argv):
    return subprocess.run(["git", *argv], cwd=ROOT, capture_output=True, text=True).stdout.strip()


def versions(compiler):
    return {
        "Debian": open("/etc/debian_version").read().strip() + " (" + capture(
            ["sh", "-c", ". /etc/os-release && echo $VERSION_CODENAME"]) + ")",
        "kernel": platform.release(),
        "Qt": package("qt6-base-dev"),
        "compiler": capture([compiler, "--version"]) if compiler else "?",
        "Python": platform.python_version(),
        "Xvfb": package("xvfb"),
        "openbox": capture(["openbox", "--version"]),
        "trayer": package("trayer"),
        "xprop": "x11-utils " + package("x11-utils"),
        "sway": capture(["sway", "--version"]),
        "KWin": "kwin-wayland " + package("kwin-wayland"),
        "Google Benchmark": package("libbenchmark-dev"),
    }


# What each Debian suite's tests run on, read inside the suite itself: the host
# for Debian 12, each chroot scripts/debian has built for the others.
SUITE_VERSIONS = r"""
v() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null | sed 's/^[0-9]*://; s/[-+~].*//' || true; }
echo "Debian|$(cat /etc/debian_version) ($(. /etc/os-release && echo $VERSION_CODENAME))"
echo "compiler, CMake|GCC $(v g++-$(g++ -dumpversion)), CMake $(v cmake)"
echo "Qt, ICU, GLib|Qt $(v qt6-base-dev), ICU $(v libicu-dev), GLib $(v libglib2.0-dev)"
echo "X11 desktop|Xvfb $(v xvfb), openbox $(v openbox), $(for t in trayer stalonetray; do [ -n "$(v $t)" ] && echo "$t $(v $t)"; done)"
echo "sway, KWin|sway $(v sway), KWin $(v kwin-wayland)"
echo "labwc, Mir|$( [ -n "$(v labwc)" ] && echo "labwc $(v labwc)" || echo "no labwc"), $( [ -n "$(v mir-demos)" ] && echo "Mir $(v mir-demos)" || echo "no Mir")"
echo "GNOME Shell|$(v gnome-shell)"
"""
SUITES = (("12", None), ("13", "debian13"), ("testing", "debian-testing"), ("sid", "debian-sid"))


def suite_versions():
    """{suite: [(what, versions)]} for the host and every chroot already built."""
    found = {}
    for suite, cache in SUITES:
        if cache is None:
            argv = ["bash", "-c", SUITE_VERSIONS]
        elif glob.glob(os.path.join(os.path.dirname(CHROOT), cache, "root-*")):
            argv = ["bash", os.path.join(ROOT, "scripts", "debian"), suite, "bash", "-c", SUITE_VERSIONS]
        else:
            continue
        done = subprocess.run(argv, cwd=ROOT, capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if done.returncode == 0:
            found[suite] = [tuple(line.split("|", 1)) for line in done.stdout.splitlines() if "|" in line]
    return found


def compiler_of(build_dir):
    try:
        with open(os.path.join(ROOT, build_dir, "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith("CMAKE_CXX_COMPILER:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return ""


def cpu_model():
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "?"


def results_path(out_dir, day):
    os.makedirs(out_dir, exist_ok=True)
    path, n = os.path.join(out_dir, f"{day}.md"), 1
    while os.path.exists(path):
        n += 1
        path = os.path.join(out_dir, f"{day}-{n}.md")
    return path


def outcome(runner):
    said = []
    if runner.failed:
        said.append("FAILED: " + ", ".join(runner.failed))
    if runner.unmet:
        said.append("goals not met: " + ", ".join(runner.unmet))
    return "; ".join(said) or "every part ran and met its goals"


PARTS = ("x11", "sway", "compositors", "kwin", "windows", "flood", "quit", "window", "window_refresh", "core", "soak")


def merge_into(path, runner, commit, dirty, now, wall):
    """The parts just run into an earlier results file: each section replaces
    the one of the same heading, or goes before the suites' table; the file's
    header keeps speaking of the earlier run, so each section says its own."""
    command = os.environ.get("KESTRELBAY_BENCH_COMMAND") or " ".join([sys.argv[0]] + sys.argv[1:])
    note = (f"Run on its own, after the rest of this file: `{command}`, started {now.strftime('%Y-%m-%d %H:%M:%S')} "
            f"UTC, commit {commit}, tree " + ("clean" if not dirty else "with uncommitted changes: "
                                              + ", ".join(dirty.splitlines())) + ".")
    with open(path) as source:
        text = source.read()
    for section in runner.sections:
        heading, rest = section.split("\n", 1)
        section = f"{heading}\n\n{note}\n{rest}"
        start = text.find(heading + "\n")
        if start >= 0:
            end = text.find("\n## ", start + len(heading))
            text = text[:start] + section + (text[end:] if end >= 0 else "\n")
        else:
            where = text.find("## What each Debian suite runs")
            text = (text[:where] + section + "\n" + text[where:]) if where >= 0 else (text.rstrip("\n") + "\n\n" + section)
    with open(path, "w") as out:
        out.write(text)
    raw_path = path[:-3] + ".json"
    raw = {}
    if os.path.exists(raw_path):
        with open(raw_path) as source:
            raw = json.load(source)
    for key, part in runner.raw.items():
        raw.setdefault("parts", {})[key] = dict(part, command=command, started=now.isoformat(), commit=commit,
                                                dirty=dirty.splitlines())
    with open(raw_path, "w") as out:
        json.dump(raw, out, indent=1)
    failed = runner.failed + runner.unmet
    print(f"\nmerged {', '.join(runner.raw)} into {path} and its .json in {wall / 60:.1f} min"
          + (f"; not ok: {', '.join(failed)}" if failed else ""))
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="fewer runs and switches: within 20 minutes on 2 cores")
    parser.add_argument("--runs", type=int, default=0, help="runs per comparison (3 quick, 5 full)")
    parser.add_argument("--only", default="", help="comma-separated parts: " + ",".join(PARTS))
    parser.add_argument("--out", default=os.path.join(ROOT, "bench", "results"))
    parser.add_argument("--into", default="", help="a results file (.md) of an earlier run: the parts run now replace "
                        "or join its sections and its .json's parts, and no new file is written (with --only)")
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--window-baseline", default="build-window-baseline/src/build/bin/kestrelbay")
    args = parser.parse_args()
    args.only = [p for p in args.only.split(",") if p]
    unknown = [p for p in args.only if p not in PARTS]
    if unknown:
        parser.error(f"no part {', '.join(unknown)}; the parts: {', '.join(PARTS)}")
    if os.geteuid() != 0:
        parser.error("run as root: sway runs as nobody")
    if args.runs < 0:
        parser.error("--runs must be positive")
    mode = "quick" if args.quick else "full"
    settings = dict(MODES[mode])
    if args.runs:
        settings["runs"] = args.runs

    now = datetime.datetime.now(datetime.timezone.utc)
    runner = Runner(args, settings, now.strftime("%Y-%m-%d-%H%M%S-") + str(os.getpid()))
    started = time.monotonic()
    dirty = git("status", "--porcelain", "--untracked-files=no")
    commit = git("rev-parse", "HEAD")
    host = versions(compiler_of(args.build_dir))

    # Read first: entering a chroot is how the compositors part knows it can.
    # A part added to an earlier file leaves that file's table of suites as it was.
    suites = suite_versions() if not args.into or "compositors" in args.only else {}
    # Labwc and Mir are in the Debian 13 chroot only; the quick mode keeps to the host's sway.
    chroot_ready = bool(glob.glob(os.path.join(CHROOT, "root-*")))
    if mode == "full" and "13" in suites and (not args.only or "compositors" in args.only):
        runner.compositors_where = "chroot"
        runner.compositors_note = ("in the Debian 13 chroot (`scripts/debian 13`, build `build-debian13`): "
                                   + "; ".join(f"{what}: {found}" for what, found in suites["13"]))
    else:
        runner.compositors_where = "host"
        why = ("quick mode" if mode == "quick" else
               "the Debian 13 chroot could not be entered" if chroot_ready else
               f"no Debian 13 chroot under {CHROOT}")
        runner.compositors_note = f"sway alone on the host ({why}; labwc and Mir are not installed here)"

    s = settings
    runner.part("x11", "X11: Kestrelbay beside `xprop -spy`",
                f"`bench/x11/run_bench.py` on a private Xvfb with openbox and trayer, {s['switches']} switches one "
                f"at a time (activation request to printed line), {s['rounds']} steals of each length, a 1,000-request "
                f"flood, then {s['idle']} s idle; both watchers run at once, on the same switches.", runner.x11)
    runner.part("sway", "sway: Kestrelbay beside `swaymsg -t subscribe`",
                f"`bench/wayland/run_bench.py` on a private headless sway, {s['switches']} switches through sway's "
                f"IPC (focus command to printed line), {s['rounds']} steals inside one command, 1,000 focus commands "
                f"in one write, then {s['idle']} s idle; both run at once, on the same switches.", runner.sway)
    runner.part("compositors", "Compositors beside each other",
                f"`bench/wayland/compositors_bench.py`: on each compositor, headless and private, {s['switches']} "
                f"switches through wlr-foreign-toplevel-management's own `activate` (toplevel_focus), "
                f"{s['rounds']} steals inside one turn, a 1,000-switch flood.", runner.compositors)
    runner.part("kwin", "KDE Plasma: headless KWin",
                f"`bench/kwin/run_bench.py`: {s['kwin_switches']} switches, each one KWin script run, from KWin's "
                f"call passing the private session bus (dbus-monitor's stamp) to the printed line; then 1,000 "
                f"activations in one script run.", runner.kwin)
    runner.part("windows", "Windows (Wine 10)",
                f"`bench/windows/run_bench.py` in the Debian 13 chroot (`scripts/debian 13`), the build of "
                f"`scripts/windows bench`: kestrelbay.exe, a bare `SetWinEventHook(EVENT_SYSTEM_FOREGROUND)` listener "
                f"(the floor) and a `GetForegroundWindow` poller every 100 ms and every 1 s, all at once under Wine on "
                f"Xvfb with openbox, on the same switches made by `foreground_switcher.exe` with `SetForegroundWindow` "
                f"between Alpha.exe and Beta.exe: {s['windows_switches']} switches one at a time (the switcher's "
                f"wall-clock stamp before its call to the line's arrival on the bench's pipe: Kestrelbay's line has no "
                f"time of its own), {s['windows_rounds']} steals of each length, 1,000 calls in a row, then "
                f"{s['windows_idle']} s idle: CPU from each exe's Linux process (every thread's schedstat), wakeups "
                f"its context switches, memory VmRSS and VmHWM.", runner.windows)
    runner.part("flood", "sway floods with every core busy",
                f"`bench/wayland/flood_bench.py --runs {s['floods']}`: {s['floods']} floods of 10,000 focus commands "
                f"written to sway's IPC at once (9,999 switches), with one busy process per usable core.", runner.flood)
    runner.part("quit", "How fast Kestrelbay ends",
                f"`bench/quit/run_bench.py --rounds {s['quit_rounds']}`: the real binary started, told to end once it "
                f"monitors (SIGTERM, SIGINT, on X11 also Quit from the tray menu), timed to the process reaped; on "
                f"Xvfb with openbox, headless sway and headless KWin.", runner.quit)
    runner.part("window", "The events window, open and idle, beside its baseline binary",
                f"`bench/window/run_bench.py`: 200 events recorded, the events window open, {s['window_idle']} s idle; "
                f"CPU (every thread's schedstat) and wakeups (context switches), beside the baseline binary "
                f"(`{args.window_baseline}`, built by bench/run from commit "
                f"{os.environ.get('KESTRELBAY_WINDOW_BASELINE_REF', '?')}, the last whose window set its whole text "
                f"on every tick) and this build with the window never opened.", runner.window)
    runner.part("window_refresh", "One refresh of the events window (Google Benchmark)",
                "`build/bin/window_bench` under Qt's offscreen platform: one refresh with 200 events, its repaint "
                "included, beside the old whole-text refresh kept in the benchmark; CPU time of the whole process.",
                lambda: runner.gbench("window_refresh", "window_bench", (
                    ("text changed (one new event)", "ChangedText/process_time", "ChangedTextBaseline/process_time"),
                    ("text unchanged", "UnchangedText/process_time", "UnchangedTextBaseline/process_time"))))
    runner.part("core", "Core views of a full store (Google Benchmark)",
                "`build/bin/core_bench`: views of 200 records, beside a baseline in the same binary that creates one "
                "ICU formatter per record.",
                lambda: runner.gbench("core", "core_bench", (
                    ("`eventLines` (200 display lines)", "BM_EventLines", "BM_EventLinesBaseline"),
                    ("`csvString` (header + 200 rows)", "BM_CsvString", "BM_CsvStringBaseline"),
                    ("`topApps`", "BM_TopApps", None))))
    runner.part("soak", "A long run (soak)",
                f"`bench/soak/run_soak.py`: {s['soak_switches']:,} switches, each waited for on standard output, "
                f"sampled after 1,000 and every {s['soak_every']:,}; on X11 (Xvfb, openbox, trayer) and on headless "
                f"sway.", runner.soak)

    if args.into:
        return merge_into(args.into, runner, commit, dirty, now, time.monotonic() - started)
    if suites:
        names = list(suites)
        rows = [[what] + [dict(suites[n]).get(what, "?") for n in names]
                for what, _ in suites[names[0]]]
        runner.sections.append("## What each Debian suite runs\n\nVersions of the Debian packages, read inside "
                               "each suite: the host for Debian 12, the chroots `scripts/debian` has built for the "
                               "others.\n\n" + table(["", *(f"Debian {n}" for n in names)], rows) + "\n")

    wall = time.monotonic() - started
    path = results_path(args.out, now.strftime("%Y-%m-%d"))
    command = os.environ.get("KESTRELBAY_BENCH_COMMAND") or " ".join([sys.argv[0]] + sys.argv[1:])
    affinity = sorted(os.sched_getaffinity(0))
    failed = runner.failed + runner.unmet
    header = [
        f"# Benchmarks, {now.strftime('%Y-%m-%d')}", "",
        f"- command: `{command}` ({mode} mode: {settings['runs']} runs per comparison)",
        f"- started {now.strftime('%Y-%m-%d %H:%M:%S')} UTC, took {wall / 60:.1f} min",
        f"- commit {commit}, tree "
        + ("clean" if not dirty else "with uncommitted changes: " + ", ".join(dirty.splitlines())),
        f"- machine: {os.cpu_count()} cores ({cpu_model()}), this run on {usable_cores()} of them "
        f"({','.join(map(str, affinity))}); load average (1, 5, 15 min) per part below",
        "- versions: " + "; ".join(f"{k} {v}" for k, v in host.items()),
        f"- compositors part: {runner.compositors_note}",
        f"- raw figures of every run: `{os.path.basename(path)[:-3]}.json`; logs under "
        f"`{os.path.relpath(runner.work, ROOT)}`",
        "- outcome: " + outcome(runner),
        "",
        "Ratios are ours/theirs: below 1 is ours smaller (faster, fewer) in latencies and costs, and above 1 "
        "is ours catching more in counts.", "",
    ]
    with open(path, "w") as out:
        out.write("\n".join(header) + "\n" + "\n".join(runner.sections))
    with open(path[:-3] + ".json", "w") as out:
        json.dump({"command": command, "mode": mode, "settings": settings, "started": now.isoformat(),
                   "seconds": wall, "commit": commit, "dirty": dirty.splitlines(), "cores": os.cpu_count(),
                   "affinity": affinity, "versions": host, "suites": suites, "compositors": runner.compositors_note,
                   "parts": runner.raw}, out, indent=1)
    print(f"\nwrote {path} and its .json in {wall / 60:.1f} min" + (f"; not ok: {', '.join(failed)}" if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
