"""The desktops the long-running benchmarks drive the real binary on: each
starts a private desktop with three stand-in windows, switches between them,
and samples what the desktop keeps for Kestrelbay."""

import os
import re
import shutil
import subprocess
import tempfile

from bench_env import built_programs, clean_env
from wayland_desktops import HeadlessKWin, HeadlessSway
from private_bus import PrivateBus
from sampling import status_kib
from sway_ipc import SwayIpc, focus_command
from virtual_desktop import VirtualDesktop
from wayland_client import WaylandTestClient
from x11_driver import X11Driver


# Per-client counts that xrestop prints; the byte totals are estimates, shown beside them.
X_COUNTS = ("windows", "GCs", "fonts", "pixmaps", "pictures", "glyphsets", "colormaps", "passive grabs",
            "cursors", "unknowns")


def x_clients(desktop):
    """res_base -> {count name: value} for every client of the X server."""
    out = desktop.run(["xrestop", "-b", "-m", "1"], timeout=30).stdout
    clients, current = {}, None
    for line in out.splitlines():
        if not line.startswith("\t"):
            current = None
            continue
        key, _, value = line.strip().partition(":")
        key, value = key.strip(), value.strip().lstrip("~")
        if key == "res_base":
            current = clients.setdefault(int(value, 16) if value.startswith("0x") else int(value), {})
        elif current is not None and key in X_COUNTS + ("total bytes",):
            current[key] = int(value)
    return clients


class X11Session:
    """Xvfb, openbox and trayer; three stand-in windows activated through openbox."""

    label = "Xvfb with openbox and trayer"

    def __init__(self, build_dir):
        (self.driver_path,) = built_programs(build_dir, "x11_driver")
        self.desktop = self.drive = None

    def start(self):
        self.desktop = VirtualDesktop(width=800, height=600, tray=True).start()
        self.drive = X11Driver(self.driver_path, self.desktop.display, self.desktop.env(),
                               stderr=subprocess.DEVNULL)
        self.names = {}
        for instance, name in (("alpha", "Alpha"), ("beta", "Beta"), ("gamma", "Gamma")):
            self.names[int(self.drive(f"map {instance} {name}"))] = name
        self.windows = list(self.names)
        self.drive(f"activate {self.windows[0]}")
        self.drive("sync")
        self.before = set(x_clients(self.desktop))
        self.home = self.desktop.home
        return self.desktop.env(LANG="C.UTF-8", TZ="UTC")

    def started(self):
        self.desktop.wait_for(lambda: self.desktop.tray_icon("kestrelbay"), 30, "the tray icon to dock")
        # Our connections are the clients that appeared when Kestrelbay started.
        self.ours = set(x_clients(self.desktop)) - self.before

    def switch(self, index):
        target = self.windows[index % len(self.windows)]
        self.drive(f"activate {target}")
        return self.names[target]

    def sample(self, pid):
        clients = x_clients(self.desktop)
        counts = {key: sum(clients.get(base, {}).get(key, 0) for base in self.ours) for key in X_COUNTS}
        return {
            "resources": sum(counts.values()),
            "resources_text": f"{sum(counts.values())}, ~{sum(clients.get(b, {}).get('total bytes', 0) for b in self.ours):,} B",
            "detail": counts,
            "connections": sum(1 for base in self.ours if base in clients),
        }

    resources_heading = "X resources (count, bytes)"
    resources_goal = "no growth in X resources"

    def notes(self, samples):
        detail = ", ".join(f"{key} {value}" for key, value in samples[-1]["detail"].items() if value)
        return (f"The X resources are those of Kestrelbay's {samples[0]['connections']} connections (its "
                f"watcher's and Qt's), per `xrestop -b`.", f"X resources at the end, by kind: {detail}.")

    def stop(self):
        if self.drive:
            self.drive.stop()
        if self.desktop:
            self.desktop.stop()


class SwaySession:
    """Headless sway (as nobody) with a tray watcher on a private bus; a
    toplevel of tests/support's client for each name (app id and title), the
    first in front, focused through sway's IPC."""

    label = "headless sway with a D-Bus tray watcher"

    def __init__(self, build_dir, names=("Alpha", "Beta", "Gamma")):
        (self.client_path,) = built_programs(build_dir, "wayland_test_client")
        self.children = []
        self.sway = HeadlessSway()
        self.home = tempfile.mkdtemp(prefix="kestrelbay-sway-")
        self.names = list(names)

    def start(self):
        if os.geteuid() != 0:
            raise SystemExit("the sway benches run as root: sway itself runs as nobody")
        self.sway.start()
        env = dict(clean_env(self.home, self.sway.runtime), WAYLAND_DISPLAY=self.sway.display,
                   XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="sway", SWAYSOCK=self.sway.ipc,
                   QT_QPA_PLATFORM="wayland")
        tray = PrivateBus()
        self.children.append(tray)
        tray.start_watcher()
        env["DBUS_SESSION_BUS_ADDRESS"] = tray.address
        self.client = WaylandTestClient(self.client_path, env)
        self.children.append(self.client)
        for name in self.names:
            self.client.open(name.lower(), name)
        self.client.ignore_output()
        self.ipc = SwayIpc(self.sway.ipc)
        self.ipc.run(focus_command(self.names[0]))
        return env

    def started(self):
        pass

    def switch(self, index):
        name = self.names[index % len(self.names)]
        self.ipc.run(focus_command(name))
        return name

    def sample(self, pid):
        # Our side of the Wayland and D-Bus connections shows in our own
        # descriptors and memory; sway's memory shows what it keeps for us.
        sway_rss = status_kib(self.sway.process.pid, "VmRSS")
        return {"resources": sway_rss, "resources_text": f"{sway_rss / 1024:.2f} MiB",
                "threads": len(os.listdir(f"/proc/{pid}/task"))}

    resources_heading = "sway's RSS"
    resources_goal = None

    def notes(self, samples):
        return (f"sway {sway_version()} runs as nobody with the pixman renderer; Kestrelbay is a Qt Wayland "
                f"client with its icon on a private bus's StatusNotifierWatcher. Kestrelbay's threads: "
                f"{samples[0]['threads']} → {samples[-1]['threads']}.", "")

    def stop(self):
        for child in reversed(self.children):
            child.stop()
        self.sway.stop()
        shutil.rmtree(self.home, ignore_errors=True)


def sway_version():
    out = subprocess.run(["sway", "--version"], capture_output=True, text=True).stdout
    match = re.search(r"(\d+\.\d+(\.\d+)?)", out)
    return match.group(1) if match else "?"


def gdbus(env, path, method, *args):
    return subprocess.run(["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", path,
                           "--method", method, *args], env=env, capture_output=True, text=True, check=False)


class KWinScripts:
    """Runs JavaScript in KWin, the way the tests switch windows."""

    def __init__(self, env, directory):
        self.env, self.directory, self.runs = env, directory, 0

    def run(self, body):
        self.runs += 1
        path = os.path.join(self.directory, f"bench-{self.runs}.js")
        with open(path, "w") as script:
            script.write(PRELUDE + body + "\n")
        plugin = f"kestrelbay_bench_{self.runs}"
        loaded = gdbus(self.env, "/Scripting", "org.kde.kwin.Scripting.loadScript", path, plugin)
        number = re.search(r"-?[0-9]+", loaded.stdout)
        if loaded.returncode != 0 or not number or int(number.group(0)) < 0:
            raise SystemExit(f"KWin did not load {path}: {loaded.stderr}")
        script_id = number.group(0)
        # Plasma 6 puts the script's object under /Scripting, Plasma 5 at the root.
        if gdbus(self.env, f"/Scripting/Script{script_id}", "org.kde.kwin.Script.run").returncode != 0:
            gdbus(self.env, f"/{script_id}", "org.kde.kwin.Script.run")
        return plugin

    def unload(self, plugin):
        gdbus(self.env, "/Scripting", "org.kde.kwin.Scripting.unloadScript", plugin)


PRELUDE = """
var plasma6 = workspace.windowActivated !== undefined;
function windows() { return plasma6 ? workspace.windowList() : workspace.clientList(); }
var byTitle = {};
windows().forEach(function (w) { byTitle[String(w.caption)] = w; });
function activate(title) {
    if (plasma6)
        workspace.activeWindow = byTitle[title];
    else
        workspace.activeClient = byTitle[title];
}
"""


class KWinSession:
    """Headless KWin (virtual output, with Xwayland) on a private session bus;
    two toplevels of tests/support's client, activated by KWin scripts."""

    label = "headless KWin on a private bus"

    def __init__(self, build_dir):
        (self.client_path,) = built_programs(build_dir, "wayland_test_client")
        self.home = tempfile.mkdtemp(prefix="kestrelbay-kwin-bench-")
        self.kwin = self.client = self.log = None
        self.version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "kwin-wayland"], capture_output=True,
                                      text=True).stdout

    def start(self):
        self.log = open(os.path.join(self.home, "bench.log"), "w")
        self.kwin = HeadlessKWin().start()
        env = dict(clean_env(self.home, self.kwin.runtime), **self.kwin.variables())
        env.pop("COMPOSITOR_PID")
        self.client = WaylandTestClient(self.client_path, env, stderr=self.log)
        for name in ("alpha", "beta"):
            self.client.open(name, name)
        self.client.ignore_output()
        self.scripts = KWinScripts(env, self.home)
        return dict(env, QT_QPA_PLATFORM="wayland")

    def started(self):
        pass

    def stop(self):
        if self.client:
            self.client.stop()
        if self.kwin:
            self.kwin.stop()
        if self.log:
            self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)
