"""The private headless Wayland desktops of every test, bench and demo: the
one recipe for each of sway, labwc, Mir and KWin.

Each runs in a runtime folder of its own (its sockets, its configuration, and
its log unless a folder for logs is given), started here and stopped with its
whole process group, also when the setup fails part-way. Nothing here touches
the user's own session.
"""

import os
import shutil
import subprocess
import tempfile

from private_bus import PrivateBus
from processes import kill_process, spawn, stop_process
from waiting import wait_for

NOBODY = 65534
HEADLESS = {"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
# Limits only end a run that would otherwise hang; compositors start slowly under load.
PATIENCE = 60

# Run by sway as its user once it is up: lets root into Xwayland, then says
# where its sockets are. A file, because sway splits an exec line at ';'.
SWAY_READY_SCRIPT = """#!/bin/sh
if [ -n "$DISPLAY" ]; then
  xhost +si:localuser:root >/dev/null || exit 1
fi
printf '%s %s %s\\n' "$WAYLAND_DISPLAY" "$SWAYSOCK" "$DISPLAY" > "$XDG_RUNTIME_DIR/ready.tmp"
mv "$XDG_RUNTIME_DIR/ready.tmp" "$XDG_RUNTIME_DIR/ready"
"""


class _Desktop:
    """What every desktop here shares: a private folder, its log, its
    processes, and a stop that leaves nothing behind."""

    name = "desktop"

    def __init__(self, log_dir=None):
        self.log_dir = log_dir
        self.runtime = None
        self.process = None
        self._logs = []

    def start(self):
        try:
            self._start()
        except BaseException:
            # Whatever already runs would otherwise outlive the failed setup.
            self.stop()
            raise
        return self

    def log_path(self, name):
        return os.path.join(self.log_dir or self.runtime, name)

    def log(self, name):
        log = open(self.log_path(name), "ab")
        self._logs.append(log)
        return log

    def _alive(self, process, log_name):
        if process.poll() is not None:
            raise RuntimeError(f"{self.name} ended with status {process.returncode}; see {self.log_path(log_name)}")
        return True

    def kill(self):
        """Ends the compositor at once, as a crash would."""
        kill_process(self.process)

    def stop(self):
        stop_process(self.process, 5)
        for log in self._logs:
            log.close()
        self._logs.clear()
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)
            self.runtime = None


def probe_ready(probe, env, log):
    """Whether toplevel_focus --probe (a client of the tests) finds the
    wlr-foreign-toplevel manager and a seat: the socket may come before the
    globals."""
    try:
        return subprocess.run([probe, "--probe"], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                              timeout=30).returncode == 0
    except subprocess.TimeoutExpired:
        return False


class HeadlessCompositor(_Desktop):
    """sway, labwc or Mir headless: ready once its socket is there and, with
    `probe` (the path of toplevel_focus), once the protocol is offered."""

    # name: what its sessions put in XDG_CURRENT_DESKTOP
    KNOWN = {"sway": "sway", "labwc": "labwc:wlroots", "mir": "Mir"}

    def __init__(self, name, probe=None, log_dir=None):
        super().__init__(log_dir)
        if name not in self.KNOWN:
            raise ValueError(f"no recipe for the compositor {name}")
        self.name = name
        self.desktop = self.KNOWN[name]
        self.probe = probe
        self.display = None  # the Wayland socket's full path, for WAYLAND_DISPLAY

    def prepare(self, config):
        """The command line and the environment it adds, after writing its configuration."""
        if self.name == "labwc":
            os.makedirs(os.path.join(config, "labwc"))
            with open(os.path.join(config, "labwc", "rc.xml"), "w") as out:
                out.write("<labwc_config><core><xwaylandPersistence>no</xwaylandPersistence>"
                          "</core></labwc_config>\n")
            return ["labwc", "-C", os.path.join(config, "labwc")], {}
        # Mir offers the protocol only when told to. Mir 2.20 and 2.28 ship no
        # stub input and take no socket name: the default input finds no
        # devices here, and it names its socket after WAYLAND_DISPLAY. The
        # kiosk shell rather than miral-shell: miral-shell always opens a
        # splash window at start, nameless and focused, which closes by
        # itself at a moment no test can know; the kiosk's can be turned off.
        # No console: left to choose, Mir may take the Linux VT
        # subsystem, which fails when several start at once on one terminal.
        return (["miral-kiosk", "--show-splash=false", "--console-provider=none",
                 "--platform-display-libs=mir:virtual",
                 "--virtual-output=1280x800", "--add-wayland-extensions=zwlr_foreign_toplevel_manager_v1"],
                {"WAYLAND_DISPLAY": "wayland-0"})

    def _start(self):
        self.runtime = tempfile.mkdtemp(prefix=f"kestrelbay-{self.name}-")
        config = os.path.join(self.runtime, "config")
        os.makedirs(config)
        argv, extra = self.prepare(config)
        os.chmod(self.runtime, 0o700)
        env = dict(HEADLESS, PATH="/usr/bin:/bin", XDG_RUNTIME_DIR=self.runtime, HOME=self.runtime,
                   XDG_CONFIG_HOME=config, **extra)
        log = self.log(f"{self.name}.log")
        self.probe_log = self.log("probe.log") if self.probe else None
        self.process = spawn(argv, env, stdout=log, stderr=log)
        wait_for(lambda: self._alive(self.process, f"{self.name}.log") and self._ready(), PATIENCE,
                 f"{self.name} to start")

    def _socket(self):
        for name in sorted(os.listdir(self.runtime)):
            path = os.path.join(self.runtime, name)
            if name.startswith("wayland-") and not name.endswith(".lock") and os.path.exists(path):
                return path
        return None

    def _ready(self):
        socket = self._socket()
        if not socket or (self.probe and not probe_ready(self.probe, {"WAYLAND_DISPLAY": socket}, self.probe_log)):
            return False
        self.display = socket
        return True

    def variables(self):
        """A client's session, as a login manager would describe it."""
        return {"WAYLAND_DISPLAY": self.display, "DISPLAY": "", "XDG_SESSION_TYPE": "wayland",
                "XDG_CURRENT_DESKTOP": self.desktop, "XDG_RUNTIME_DIR": self.runtime,
                "COMPOSITOR_PID": str(self.process.pid)}


class HeadlessSway(HeadlessCompositor):
    """sway as nobody: sway 1.7 refuses to run as root (1.10 takes either;
    one recipe serves both), in a 0700 runtime folder of its own; root, which
    the tests run as, reaches its sockets anyway, and its Xwayland once sway's
    user has let root in. Ready once it has run its ready script."""

    def __init__(self, xwayland=False, probe=None, log_dir=None):
        super().__init__("sway", probe, log_dir)
        self.xwayland = xwayland
        self.ipc = None  # sway's IPC socket, for SWAYSOCK
        self.x_display = ""

    def prepare(self, config):
        script = os.path.join(self.runtime, "ready.sh")
        with open(script, "w") as out:
            out.write(SWAY_READY_SCRIPT)
        os.chmod(script, 0o755)
        with open(os.path.join(config, "sway"), "w") as out:
            out.write(f"xwayland {'enable' if self.xwayland else 'disable'}\nexec {script}\n")
        for folder, _, files in os.walk(self.runtime):
            for path in [folder] + [os.path.join(folder, f) for f in files]:
                os.chown(path, NOBODY, NOBODY)
        return (["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "sway", "-c",
                 os.path.join(config, "sway")], {})

    def _socket(self):
        ready = os.path.join(self.runtime, "ready")
        if not os.path.exists(ready):
            return None
        with open(ready) as out:
            fields = out.read().split()
        wayland, self.ipc = fields[:2]
        self.x_display = fields[2] if len(fields) > 2 else ""
        if self.xwayland and not self.x_display:
            raise RuntimeError(f"sway's ready file is incomplete: {ready}")
        return os.path.join(self.runtime, wayland)

    def variables(self):
        return dict(super().variables(), SWAYSOCK=self.ipc, DISPLAY=self.x_display)


def compositor(name, probe=None, log_dir=None, xwayland=False):
    """The recipe of the compositor named."""
    if name == "sway":
        return HeadlessSway(xwayland, probe, log_dir)
    return HeadlessCompositor(name, probe, log_dir)


def gdbus(env, *arguments, timeout=30):
    return subprocess.run(["gdbus", "call", "--session", *arguments], env=env, capture_output=True, text=True,
                          check=False, timeout=timeout)


class HeadlessKWin(_Desktop):
    """KWin headless (virtual output, with Xwayland) on a session bus: the
    one given, or a private one of its own. It can be stopped and started
    again on the same bus and runtime folder."""

    name = "KWin"

    def __init__(self, bus_address=None, log_dir=None):
        super().__init__(log_dir)
        self.bus_address = bus_address
        self.own_bus = None
        self.starts = 0
        self.display = None  # the Wayland socket's name, in the runtime folder
        self.x_display = None

    def _start(self):
        self.root = tempfile.mkdtemp(prefix="kestrelbay-kwin-")
        self.runtime = self.root
        if not self.bus_address:
            self.own_bus = PrivateBus()
            self.bus_address = self.own_bus.address
        # The packaged binary carries a file capability that a container may
        # not grant; a plain copy of it runs as an ordinary program.
        self.binary = os.path.join(self.root, "kwin_wayland")
        shutil.copyfile("/usr/bin/kwin_wayland", self.binary)
        os.chmod(self.binary, 0o700)
        self.runtime = os.path.join(self.root, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        open(os.path.join(self.runtime, "Xauthority"), "w").close()
        # The system makes this folder at boot; KWin 6 will not make it for
        # its Xwayland, and a fresh container's /tmp lacks it.
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        os.chmod("/tmp/.X11-unix", 0o1777)
        self.start_kwin()

    def env(self):
        home = os.path.join(self.root, "home")
        return {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
                "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
                "XDG_RUNTIME_DIR": self.runtime, "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
                "XAUTHORITY": os.path.join(self.runtime, "Xauthority"), "LANG": "C.UTF-8",
                # KWin itself draws nowhere but its virtual output.
                "QT_QPA_PLATFORM": "offscreen",
                # Its own data (shaders, effects) is where the package put it.
                "XDG_DATA_DIRS": "/usr/local/share:/usr/share"}

    def start_kwin(self):
        """Returns once Wayland, Xwayland and KWin's scripting all answer."""
        self.starts += 1
        self.display = f"kwin-test-{self.starts}"
        # KWin starts its arguments once Wayland and Xwayland accept clients;
        # this one says so, and where Xwayland is.
        ready = os.path.join(self.root, f"kwin-ready-{self.starts}")
        reporter = os.path.join(self.root, f"report-display-{self.starts}.sh")
        with open(reporter, "w") as script:
            script.write(f"#!/bin/sh\nprintf '%s\\n' \"$DISPLAY\" > '{ready}.tmp' && mv '{ready}.tmp' '{ready}'\n")
        os.chmod(reporter, 0o700)
        log_name = f"kwin-{self.starts}.log"
        log = self.log(log_name)
        self.process = spawn([self.binary, "--virtual", "--xwayland", "--socket", self.display, "--width", "1280",
                              "--height", "800", "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities",
                              reporter], self.env(), stdout=log, stderr=log)
        wait_for(lambda: self._alive(self.process, log_name) and os.path.exists(ready), PATIENCE, "KWin to start")
        with open(ready) as out:
            self.x_display = out.read().strip()
        # Its scripting object may come a moment after its name.
        wait_for(lambda: self._alive(self.process, log_name) and self._scripting_answers(), PATIENCE,
                 "KWin's scripting to answer")

    def _scripting_answers(self):
        return gdbus(self.env(), "--dest", "org.kde.KWin", "--object-path", "/Scripting", "--method",
                     "org.kde.kwin.Scripting.isScriptLoaded", "none").returncode == 0

    def stop_kwin(self):
        """SIGTERM, and returns once it has gone and its name with it: a new
        KWin cannot take the name before."""
        stop_process(self.process, 10)
        wait_for(lambda: "false" in gdbus(self.env(), "--dest", "org.freedesktop.DBus", "--object-path",
                                          "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                                          "org.kde.KWin").stdout, PATIENCE, "org.kde.KWin to lose its owner")

    def variables(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.bus_address, "XDG_RUNTIME_DIR": self.runtime,
                "WAYLAND_DISPLAY": self.display, "DISPLAY": self.x_display, "XDG_SESSION_TYPE": "wayland",
                "XDG_CURRENT_DESKTOP": "KDE", "COMPOSITOR_PID": str(self.process.pid)}

    def stop(self):
        self.runtime = None  # under root, removed with it
        super().stop()
        if self.own_bus:
            self.own_bus.stop()
            self.own_bus = None
        if getattr(self, "root", None):
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None
