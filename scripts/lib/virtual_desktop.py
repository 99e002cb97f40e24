"""The private X11 desktop of every test, bench and demo: the one recipe.

Starts Xvfb on a free display (chosen by the server itself through
-displayfd), a window manager and, if asked, a system tray host (trayer, or
stalonetray where trayer is not installed: Debian dropped trayer after 13),
and stops exactly those processes by pid, also when the setup fails part-way.
Nothing here touches the user's own desktop.
"""

import os
import re
import shutil
import subprocess
import tempfile

from processes import kill_process, spawn, stop_process
from waiting import wait_for, within
from x11_probe import X11Probe

PATIENCE = 20


class VirtualDesktop:
    def __init__(self, width=1280, height=800, tray=True, window_manager=True, server_args=(), log_dir=None):
        self.width = width
        self.height = height
        self.tray = tray
        self.window_manager = window_manager
        self.server_args = list(server_args)
        self.log_dir = log_dir  # the programs' output, when given; else nowhere
        self.display = None
        self.processes = []
        self.home = None
        self.server = self.wm = None

    # WM_CLASS instance of the window that holds the docked icons, per tray host.
    TRAY_HOSTS = {
        "trayer": (["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                    "--height", "28", "--transparent", "false", "--tint", "0x303030", "--SetDockType", "true",
                    "--expand", "false"], "panel"),
        "stalonetray": (["stalonetray", "--config", "/dev/null", "--window-type", "dock", "--geometry", "1x1-0+0",
                         "--grow-gravity", "NE", "--icon-size", "24", "--background", "#303030"], "stalonetray"),
    }

    @staticmethod
    def tray_host():
        return "trayer" if shutil.which("trayer") else "stalonetray"

    # -- lifecycle ---------------------------------------------------------
    def start(self):
        try:
            return self._start()
        except BaseException:
            # Whatever already runs would otherwise outlive the failed setup.
            self.stop()
            raise

    def _start(self):
        self.home = tempfile.mkdtemp(prefix="kestrelbay-desktop-")
        # -displayfd: the display number it picked comes on stdout once it accepts clients.
        self.server = self.spawn(["Xvfb", "-displayfd", "1", "-screen", "0", f"{self.width}x{self.height}x24",
                                  "-nolisten", "tcp", "-noreset", *self.server_args],
                                 stdout=subprocess.PIPE, log="xvfb.log", env=dict(os.environ))
        number = self.server.stdout.readline().strip()
        self.server.stdout.close()
        if not number:
            raise RuntimeError("Xvfb did not report a display number")
        self.display = ":" + number.decode()
        if self.window_manager:
            self.start_window_manager()
        if self.tray:
            self.start_tray()
        return self

    def start_window_manager(self):
        """openbox, once it answers requests."""
        # openbox exits without its themes, which a test's private data folders lack.
        self.wm = self.spawn(["openbox", "--sm-disable"], log="openbox.log",
                             env=self.env(XDG_DATA_DIRS="/usr/local/share:/usr/share"))
        probe = X11Probe(self.display)
        try:
            self.wait_for(lambda: self._alive(self.wm, "openbox") and probe.window_manager_published(), PATIENCE,
                          "the window manager to start")
            self.wait_for(lambda: self._answers(probe), PATIENCE, "the window manager to answer")
        finally:
            probe.close()

    def start_tray(self):
        """A tray host, once it holds the system tray selection."""
        host = self.tray_host()
        process = self.spawn(self.TRAY_HOSTS[host][0], log=host + ".log")
        probe = X11Probe(self.display)
        try:
            self.wait_for(lambda: self._alive(process, host) and probe.selection_owned("_NET_SYSTEM_TRAY_S0"),
                          PATIENCE, f"{host} to take the system tray")
        finally:
            probe.close()

    def kill_window_manager(self):
        """SIGKILL, as a crash would: no chance to tidy up."""
        kill_process(self.wm)

    def stop_server(self):
        """Ends the X server, which cuts every client's connection."""
        stop_process(self.server, 5)

    def variables(self):
        return {"DISPLAY": self.display}

    @staticmethod
    def _alive(process, name):
        if process.poll() is not None:
            raise RuntimeError(f"{name} ended with status {process.returncode}")
        return True

    @staticmethod
    def _answers(probe):
        probe.request_frame_extents()
        # Asked again every quarter second: a request that came too early is lost.
        return within(probe.answered, 0.25, interval=0.01)

    def stop(self):
        for process in reversed(self.processes):
            stop_process(process, 5)
        self.processes.clear()
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None

    # -- helpers -----------------------------------------------------------
    def env(self, **extra):
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display,
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local/state"),
            "XDG_RUNTIME_DIR": self._runtime_dir(),
            "QT_QPA_PLATFORM": "xcb",
        })
        # Nothing of the user's own session may leak in: no Wayland, no
        # session bus (Qt would put the icon on the user's panel), no
        # desktop's file dialogs, no other X authority.
        for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP", "XAUTHORITY"):
            env.pop(name, None)
        env["GIO_USE_VFS"] = "local"
        env["GSETTINGS_BACKEND"] = "memory"
        env.update(extra)
        return env

    def _runtime_dir(self):
        path = os.path.join(self.home, "runtime")
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    def spawn(self, argv, log=None, env=None, **kwargs):
        """Starts a program on this desktop, stopped with it; its output goes
        to `log` in the log folder when both are given."""
        output = open(os.path.join(self.log_dir, log), "ab") if log and self.log_dir else None
        kwargs.setdefault("stdout", output or subprocess.DEVNULL)
        kwargs.setdefault("stderr", output or subprocess.DEVNULL)
        try:
            process = spawn(argv, env=env or self.env(), **kwargs)
        finally:
            if output:
                output.close()
        self.processes.append(process)
        return process

    def run(self, argv, check=True, timeout=10):
        return subprocess.run(argv, env=self.env(), check=check, timeout=timeout,
                              capture_output=True, text=True)

    def xdotool(self, *args, check=True):
        return self.run(["xdotool", *args], check=check).stdout.strip()

    def tray_icon(self, instance):
        """Centre (x, y) of the tray icon docked by the program whose WM_CLASS
        instance is given, or None while it is not docked."""
        tree = self.run(["xwininfo", "-root", "-tree"], check=False).stdout
        host = self.TRAY_HOSTS[self.tray_host()][1]
        panel = tree.find(f'("{host}" "')
        if panel < 0:
            return None
        # Wine's icon windows have no name.
        pattern = re.compile(r'0x[0-9a-f]+ (?:"[^"]*"|\(has no name\)): \("' + re.escape(instance) +
                             r'" "[^"]*"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)')
        match = pattern.search(tree, panel)
        if not match:
            return None
        width, height, x, y = (int(v) for v in match.groups())
        return x + width // 2, y + height // 2

    def top_level_windows(self):
        """Ids of the root's mapped children, e.g. to see a popup menu appear."""
        out = self.run(["xwininfo", "-root", "-children"], check=False).stdout
        return set(re.findall(r"^\s+(0x[0-9a-f]+) ", out, re.M))

    def screenshot(self, path):
        self.run(["import", "-window", "root", path], timeout=30)

    # Kept on the class: the demo and the tests wait through the desktop they hold.
    wait_for = staticmethod(wait_for)

