"""A benchmark's figures as a Markdown table, printed and, when asked, written
to a results file; the rows that benchmarks beside a baseline tool share; and
the same figures as JSON, for bench/run_all.py to gather."""

import json

from sampling import percentile


def table(headings, rows):
    lines = ["| " + " | ".join(headings) + " |", "|" + "---|" * len(headings)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def publish(report, path, title, method):
    """Prints the report; with a path, also writes it there under a title and
    a sentence on how it was measured."""
    print(report)
    if path:
        with open(path, "w") as out:
            out.write(f"# {title}\n\n{method}\n\n{report}\n")


def ms(values, p):
    return f"{percentile(values, p):.2f} ms"


def latency_rows(measured, ours, theirs, switches):
    """Latencies in ms of Kestrelbay and of the baseline tool, from `measured`."""
    return [("switches measured", f"{len(ours)} of {switches}", f"{len(theirs)} of {switches}"),
            (f"latency p50 ({measured})", ms(ours, 50), ms(theirs, 50)),
            ("latency p99", ms(ours, 99), ms(theirs, 99))]


def idle_rows(ours, theirs):
    """The idle costs of both, as sampling.idle_cost gives them."""
    return [("idle CPU per minute", f"{ours[0]:.2f} ms", f"{theirs[0]:.2f} ms"),
            ("idle wakeups per second (context switches)", f"{ours[1]:.2f}", f"{theirs[1]:.2f}"),
            ("RSS", f"{ours[2]:.1f} MiB", f"{theirs[2]:.1f} MiB")]


def side_figures(latencies, idle=None, **counts):
    """One program's figures in a comparison, for write_json: the latencies'
    count, p50 and p99 in ms, the idle costs as sampling.idle_cost gives them,
    and any counts named."""
    figures = {"measured": len(latencies), "p50_ms": percentile(latencies, 50), "p99_ms": percentile(latencies, 99)}
    if idle:
        figures.update(idle_cpu_ms_per_min=idle[0], wakeups_per_s=idle[1], rss_mib=idle[2])
    figures.update(counts)
    return figures


def write_json(path, figures):
    """Writes a benchmark's figures to `path` (the --json option); nothing without one."""
    if path:
        with open(path, "w") as out:
            json.dump(figures, out, indent=1)
            out.write("\n")
