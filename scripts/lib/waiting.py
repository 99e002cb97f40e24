"""Waiting for a condition that another process brings about."""

import time


def within(predicate, timeout, interval=0.05):
    """Polls until `predicate` returns something true, and returns that; None
    once `timeout` seconds have passed."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            return None
        time.sleep(interval)


def wait_for(predicate, timeout, what, interval=0.05):
    """As within(), but the timeout, which only ends a run that would
    otherwise hang, raises."""
    result = within(predicate, timeout, interval)
    if not result:
        raise TimeoutError(f"timed out waiting for {what}")
    return result
