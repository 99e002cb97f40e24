"""Waiting for a condition that another process brings about."""

import time


def wait_for(predicate, timeout, what, interval=0.05):
    """Polls until `predicate` returns something true, and returns that; the
    timeout only ends a run that would otherwise hang."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(interval)
