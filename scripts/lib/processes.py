"""Ending the child processes we started, each by its own pid and nothing else."""

import subprocess


def stop_process(process, timeout=10):
    """SIGTERM, up to `timeout` seconds to go, then SIGKILL; reaped either way."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    _reap(process, timeout)


def close_and_wait(process, timeout=10):
    """Ends a helper that quits when its standard input closes; kills one that does not."""
    process.stdin.close()
    _reap(process, timeout)


def _reap(process, timeout):
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
