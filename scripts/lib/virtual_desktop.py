"""A private X11 desktop for demos and end-to-end tests.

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

from processes import stop_process
from waiting import wait_for


class VirtualDesktop:
    def __init__(self, width=1280, height=800, tray=True):
        self.width = width
        self.height = height
        self.tray = tray
        self.display = None
        self.processes = []
        self.home = None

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
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{self.width}x{self.height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.processes.append(xvfb)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not report a display number")
                number += chunk
        self.display = ":" + number.decode().strip()
        self.spawn(["openbox", "--sm-disable"])
        self.wait_for(lambda: self._wm_ready(), 10, "the window manager to start")
        if self.tray:
            self.spawn(self.TRAY_HOSTS[self.tray_host()][0])
            self.wait_for(lambda: self._tray_ready(), 10, "the tray host to start")
        return self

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

    def spawn(self, argv, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(argv, env=kwargs.pop("env", self.env()), **kwargs)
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
        pattern = re.compile(r'0x[0-9a-f]+ "[^"]*": \("' + re.escape(instance) +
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

    def _wm_ready(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False).stdout
        return "window id" in out

    def _tray_ready(self):
        # The tray host's window that holds the icons exists once it has taken the tray.
        host = self.TRAY_HOSTS[self.tray_host()][1]
        out = self.run(["xdotool", "search", "--classname", host], check=False).stdout
        return bool(out.strip())
