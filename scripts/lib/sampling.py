"""What a running process costs, read from /proc: CPU time, wakeups, memory
and descriptors; and the percentiles the benchmarks quote."""

import os
import time


def tasks(pid):
    return [f"/proc/{pid}/task/{t}" for t in os.listdir(f"/proc/{pid}/task")]


def cpu_ns(pid):
    # schedstat counts nanoseconds on the CPU per thread; the tick-based
    # utime/stime of /proc/<pid>/stat is too coarse for an idle minute.
    total = 0
    for task in tasks(pid):
        with open(task + "/schedstat") as schedstat:
            total += int(schedstat.read().split()[0])
    return total


def wakeups(pid):
    """Context switches of all its threads, voluntary or not."""
    total = 0
    for task in tasks(pid):
        with open(task + "/status") as status:
            for line in status:
                if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                    total += int(line.split()[1])
    return total


def status_kib(pid, key):
    """A kB field of /proc/<pid>/status, such as VmRSS; 0 when it is absent."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def open_fds(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def idle_cost(pids, seconds):
    """{name: (CPU ms per minute, wakeups per second, RSS in MiB)} of each
    process over `seconds` in which nothing is asked of it."""
    start = {name: (cpu_ns(pid), wakeups(pid)) for name, pid in pids.items()}
    time.sleep(seconds)  # the measurement interval itself
    cost = {}
    for name, pid in pids.items():
        used_ms = (cpu_ns(pid) - start[name][0]) / 1e6
        switches = wakeups(pid) - start[name][1]
        cost[name] = (used_ms * 60.0 / seconds, switches / seconds, status_kib(pid, "VmRSS") / 1024.0)
    return cost


def percentile(values, p):
    """The p-th percentile: the value at that rank, rounded, of the sorted values; NaN of none."""
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))] if ordered else float("nan")
