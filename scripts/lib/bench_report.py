"""A benchmark's figures as a Markdown table, printed and, when asked, written
to a results file; the rows that benchmarks beside a baseline tool share."""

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
