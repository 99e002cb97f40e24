"""Starting the child processes of a test desktop, and ending them: each by
its own pid, or the process group it leads, and nothing else."""

import ctypes
import os
import signal
import subprocess

_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # A holder that is killed outright leaves no time to stop its children:
    # they go with it. (A child that changes its user loses this, as sway
    # under setpriv does; it is stopped through its group.)
    ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def spawn(argv, env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=None, text=False):
    """Starts argv in a session and process group of its own, so that
    stop_process ends whatever it starts in turn (Xwayland, say)."""
    return subprocess.Popen(argv, env=env, stdin=stdin, stdout=stdout, stderr=stderr, text=text,
                            start_new_session=True, preexec_fn=_die_with_parent)


def _leads_group(process):
    try:
        return os.getpgid(process.pid) == process.pid
    except ProcessLookupError:
        return False


def _signal(process, group, number):
    try:
        if group:
            os.killpg(process.pid, number)
        else:
            os.kill(process.pid, number)
    except ProcessLookupError:
        pass


def stop_process(process, timeout=10):
    """SIGTERM, up to `timeout` seconds to go, then SIGKILL; reaped either
    way. A process started by spawn() is signalled with its whole group, and
    what is left of the group once it has gone is killed."""
    if process is None:
        return
    group = process.poll() is None and _leads_group(process)
    if process.poll() is None:
        _signal(process, group, signal.SIGTERM)
        _reap(process, timeout, group)
    if group:
        # The leader's pid stays the group's id while any member lives.
        _signal(process, True, signal.SIGKILL)


def kill_process(process):
    """Ends it at once, as a crash would, with its group; reaped."""
    if process is not None and process.poll() is None:
        _signal(process, _leads_group(process), signal.SIGKILL)
        process.wait()


def close_and_wait(process, timeout=10):
    """Ends a helper that quits when its standard input closes; kills one that does not."""
    process.stdin.close()
    _reap(process, timeout, False)


def _reap(process, timeout, group):
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        _signal(process, group, signal.SIGKILL)
        process.wait()
