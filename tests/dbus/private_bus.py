"""A private session bus and tray watcher for tests, started and stopped by pid.

The bus has no service directories, so nothing on it is ever started by
activation: every process on it is one the test started itself.
"""

import ctypes
import os
import signal
import subprocess
import sys
import tempfile

from gi.repository import Gio, GLib

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # A test that loses patience kills its bus holder with SIGKILL, which
    # leaves no time to stop the daemon and the watcher: they go with it.
    ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def _read_line(process, what):
    line = process.stdout.readline().strip()
    if not line:
        raise RuntimeError(f"{what} did not start (exit status {process.poll()})")
    return line


class PrivateBus:
    """dbus-daemon on a socket in a temporary folder, and a tray watcher on it when asked."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="kestrelbay-bus-")
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w") as f:
            f.write(CONFIG.format(folder=self.folder))
        self.processes = []
        daemon = self._spawn(["dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + config,
                              "--print-address=1"], stderr=subprocess.DEVNULL)  # it cannot raise its fd limit here
        self.address = _read_line(daemon, "dbus-daemon")
        self.connection = Gio.DBusConnection.new_for_address_sync(
            self.address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    def _spawn(self, argv, stderr=None):
        process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=stderr or sys.stderr, text=True,
                                   env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=getattr(self, "address", "")),
                                   preexec_fn=_die_with_parent)
        self.processes.append(process)
        return process

    def start_watcher(self):
        watcher = self._spawn([sys.executable, os.path.join(HERE, "sni_watcher.py")])
        if _read_line(watcher, "the tray watcher") != "ready":
            raise RuntimeError("the tray watcher did not get its names")

    def stop(self):
        self.connection.close_sync(None)
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            process.stdout.close()
        self.processes.clear()
        for name in os.listdir(self.folder):
            os.unlink(os.path.join(self.folder, name))
        os.rmdir(self.folder)

    # -- asking over the bus ----------------------------------------------------
    def call(self, name, path, interface, method, args=None, reply_type=None):
        reply = self.connection.call_sync(name, path, interface, method, args,
                                          GLib.VariantType(reply_type) if reply_type else None,
                                          Gio.DBusCallFlags.NONE, 10000, None)
        return reply.unpack() if reply is not None else None

    def property(self, name, path, interface, prop):
        (value,) = self.call(name, path, "org.freedesktop.DBus.Properties", "Get",
                             GLib.Variant("(ss)", (interface, prop)), "(v)")
        return value
