"""A private D-Bus bus, and a tray watcher on it when asked, started and
stopped by pid.

The bus has no service folders, so nothing on it is ever started by
activation: every process on it is one we started ourselves.
"""

import os
import queue
import subprocess
import sys
import tempfile

from line_source import LineSource
from processes import spawn, stop_process

HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's own interpreter: the watcher needs its GObject bindings (python3-gi),
# which a python3 found earlier on PATH may lack.
PYTHON = "/usr/bin/python3"

CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{kind}</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
{limits}
</busconfig>
"""

# A login session bus's limits: by default the daemon lets a connection
# await only 128 replies, and drops the calls of a burst beyond that (a KWin
# script's 1,000 activations in a row).
LIMITS = {"max_incoming_bytes": 1000000000, "max_incoming_unix_fds": 250000000, "max_outgoing_bytes": 1000000000,
          "max_outgoing_unix_fds": 250000000, "max_message_size": 1000000000, "auth_timeout": 240000,
          "pending_fd_timeout": 150000, "max_completed_connections": 100000,
          "max_incomplete_connections": 10000, "max_connections_per_user": 100000,
          "max_names_per_connection": 50000, "max_match_rules_per_connection": 50000,
          "max_replies_per_connection": 50000}


def _read_line(process, what):
    line = process.stdout.readline().strip()
    if not line:
        raise RuntimeError(f"{what} did not start (exit status {process.poll()})")
    return line


class PrivateBus:
    """dbus-daemon on a socket in a temporary folder; `kind` is "session" or
    "system" (GNOME Shell wants a system bus of its own too)."""

    def __init__(self, kind="session"):
        self.folder = tempfile.mkdtemp(prefix="kestrelbay-bus-")
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w") as f:
            f.write(CONFIG.format(kind=kind, folder=self.folder, limits="\n".join(
                f'  <limit name="{name}">{value}</limit>' for name, value in LIMITS.items())))
        self.processes = []
        self.address = ""
        # It cannot raise its descriptor limit here, and says so on stderr.
        daemon = self.spawn(["dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + config,
                             "--print-address=1"], stderr=subprocess.DEVNULL)
        self.address = _read_line(daemon, "dbus-daemon")

    def spawn(self, argv, stderr=None, stdin=None):
        """Starts a process on this bus (its session bus) that ends with it,
        and with us; its standard output is a pipe."""
        process = spawn(argv, dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address), stdin=stdin or subprocess.DEVNULL,
                        stdout=subprocess.PIPE, stderr=stderr or sys.stderr, text=True)
        self.processes.append(process)
        return process

    def start_watcher(self, portal=False):
        """A StatusNotifierWatcher with a host, as a desktop's panel provides;
        with `portal`, the desktop's save dialog beside it (a file chooser
        portal), driven through the process's standard input (see
        sni_watcher.py). A client uses the portal when
        QT_QPA_PLATFORMTHEME=xdgdesktopportal."""
        watcher = self.spawn([PYTHON, os.path.join(HERE, "sni_watcher.py"), *(["--portal"] if portal else [])],
                             stdin=subprocess.PIPE if portal else None)
        if _read_line(watcher, "the tray watcher") != "ready":
            raise RuntimeError("the tray watcher did not get its names")
        return watcher

    def start_panel(self):
        """The watcher with the save dialog: what a user exports through."""
        return Panel(self.start_watcher(portal=True))

    def stop(self):
        for process in reversed(self.processes):
            stop_process(process, 5)
            process.stdout.close()
            if process.stdin:
                process.stdin.close()
        self.processes.clear()
        for name in os.listdir(self.folder):
            os.unlink(os.path.join(self.folder, name))
        os.rmdir(self.folder)


class Panel:
    """Drives sni_watcher.py --portal: a menu item clicked, a save dialog
    answered."""

    def __init__(self, process):
        self.process = process
        self.answers = LineSource(process.stdout)

    def _next(self, what, timeout):
        try:
            return self.answers.get(timeout)[1]
        except (queue.Empty, EOFError):
            raise RuntimeError(f"the panel said nothing of {what}") from None

    def _command(self, line, answer):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        got = self._next(line, 30)
        if got != answer:
            raise RuntimeError(f"the panel answered {got!r} to {line!r}")

    def click(self, label):
        """Clicks the item of this label in the tray menu of the item registered last."""
        self._command("click " + label, "clicked " + label)

    def export(self, path, timeout=60):
        """Exports through the tray menu and the save dialog to `path`, and
        returns once the file is there."""
        self._command("save-to " + path, "ok")
        self._command("click Export Events to CSV", "clicked Export Events to CSV")
        for expected in ("asked ", "saved " + path):
            got = self._next("the save dialog", timeout)
            if not got.startswith(expected):
                raise RuntimeError(f"exporting to {path}: the panel said {got!r}")
