"""The one recipe of the private GNOME Shell desktop: a headless GNOME Shell
of the test's own, with private system and session buses, its own home and
XDG folders, GSettings in a key file, and helpers to drive it (Eval) and to
read what the session's settings say.

Every process is started here and stopped by its pid."""

import json
import os
import shutil
import subprocess
import tempfile

from private_bus import PrivateBus
from processes import stop_process
from waiting import wait_for

KEYFILE_GROUP = "[org/gnome/shell]"
# Limits only end a test that would otherwise hang; the Shell starts slowly under load.
PATIENCE = 120.0


class GnomeShellSession:
    def __init__(self, name="gnome"):
        self.root = tempfile.mkdtemp(prefix="kestrelbay-%s-" % name)
        self.dirs = {}
        for key in ("home", "config", "data", "cache", "state", "runtime"):
            path = os.path.join(self.root, key)
            os.makedirs(path, mode=0o700)
            self.dirs[key] = path
        self.display = "wayland-kb"
        self.buses = {}
        # Data folders before the system's own, as a package's files would be.
        self.system_data = []
        self.private_buses = []
        self.shell = None
        self.shell_log = None

    # --- environment -------------------------------------------------------

    def env(self, **extra):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.dirs["home"],
            "XDG_CONFIG_HOME": self.dirs["config"],
            "XDG_DATA_HOME": self.dirs["data"],
            "XDG_CACHE_HOME": self.dirs["cache"],
            "XDG_STATE_HOME": self.dirs["state"],
            "XDG_RUNTIME_DIR": self.dirs["runtime"],
            "XDG_DATA_DIRS": ":".join(self.system_data + ["/usr/local/share", "/usr/share"]),
            "XDG_CONFIG_DIRS": "/etc/xdg",
            "XDG_SESSION_TYPE": "wayland",
            "XDG_CURRENT_DESKTOP": "GNOME",
            "GSETTINGS_BACKEND": "keyfile",
            "LANG": "en_US.UTF-8",
            "TZ": "UTC",
            "NO_AT_BRIDGE": "1",
        }
        env.update(self.buses)
        for key in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if key in os.environ:
                env[key] = os.environ[key]
        env.update(extra)
        return env

    def start_buses(self):
        for kind, variable in (("system", "DBUS_SYSTEM_BUS_ADDRESS"), ("session", "DBUS_SESSION_BUS_ADDRESS")):
            bus = PrivateBus(kind)
            self.private_buses.append(bus)
            self.buses[variable] = bus.address
        return self

    def session_bus(self):
        return self.private_buses[1]

    # --- settings ----------------------------------------------------------

    def keyfile_path(self):
        return os.path.join(self.dirs["config"], "glib-2.0", "settings", "keyfile")

    def write_shell_settings(self, **values):
        """Writes keys of org.gnome.shell, as GVariant text, before a shell starts."""
        path = self.keyfile_path()
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(KEYFILE_GROUP + "\n")
            for key, value in values.items():
                out.write("%s=%s\n" % (key, value))

    def shell_setting(self, key):
        """A key of org.gnome.shell as GVariant text, as the settings back end reads it."""
        result = subprocess.run(["gsettings", "get", "org.gnome.shell", key], env=self.env(),
                                capture_output=True, text=True, check=True)
        return result.stdout.strip()

    # --- the shell ---------------------------------------------------------

    def start_shell(self):
        log_path = os.path.join(self.root, "gnome-shell.log")
        self.shell_log = open(log_path, "ab")
        self.shell = subprocess.Popen(
            ["gnome-shell", "--headless", "--wayland", "--no-x11", "--virtual-monitor", "1280x800",
             "--unsafe-mode", "--wayland-display=" + self.display],
            env=self.env(), stdin=subprocess.DEVNULL, stdout=self.shell_log, stderr=subprocess.STDOUT)
        wait_for(lambda: self._shell_ready(), PATIENCE, "GNOME Shell to start")
        self.eval("Main.overview.hide(); true")
        wait_for(lambda: self.eval("!Main.overview.visible && !Main.overview.animationInProgress") is True,
                 PATIENCE, "the overview to close")
        return self

    def _shell_ready(self):
        if self.shell.poll() is not None:
            raise AssertionError("GNOME Shell exited with status %s; log in %s" % (self.shell.returncode,
                                                                                     self.shell_log.name))
        try:
            return self.eval("!Main.layoutManager._startingUp") is True
        except RuntimeError:
            return False

    def stop_shell(self):
        stop_process(self.shell, 30)
        self.shell = None
        if self.shell_log:
            self.shell_log.close()
            self.shell_log = None

    def stop(self):
        self.stop_shell()
        for bus in reversed(self.private_buses):
            bus.stop()
        self.private_buses = []
        shutil.rmtree(self.root, ignore_errors=True)

    # --- talking to it -----------------------------------------------------

    def gdbus(self, *arguments):
        # A UTF-8 locale that exists everywhere: in another, gdbus prints "?" for every non-ASCII character.
        result = subprocess.run(["gdbus", *arguments], env=self.env(LC_ALL="C.UTF-8"), capture_output=True,
                                text=True)
        if result.returncode != 0:
            raise RuntimeError(result.stderr.strip())
        return result.stdout.strip()

    def call_shell(self, interface, method, *arguments):
        return self.gdbus("call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
                          "--method", interface + "." + method, *arguments)

    def eval(self, script):
        """Runs JavaScript in the Shell and returns its value (the Shell hands it over as JSON)."""
        reply = self.call_shell("org.gnome.Shell", "Eval", script)
        # (true, 'text'): the value after the first comma, a GVariant string.
        ok, _, text = reply[1:-1].partition(", ")
        value = _gvariant_string(text)
        if ok != "true":
            raise RuntimeError("Eval failed: " + value)
        return json.loads(value) if value else None

    def screenshot_area(self, area, path):
        """The Shell's own screenshot of area [x, y, width, height] of the
        stage, as a PNG file at path (org.gnome.Shell.Screenshot answers
        other programs only in --unsafe-mode, which start_shell uses)."""
        reply = self.gdbus("call", "--session", "--dest", "org.gnome.Shell.Screenshot", "--object-path",
                           "/org/gnome/Shell/Screenshot", "--method", "org.gnome.Shell.Screenshot.ScreenshotArea",
                           *[str(int(value)) for value in area], "false", path)
        if not reply.startswith("(true,"):
            raise RuntimeError("the Shell took no screenshot: " + reply)
        return path

    def shell_major(self):
        reply = self.call_shell("org.freedesktop.DBus.Properties", "Get", "org.gnome.Shell", "ShellVersion")
        return int(reply.split("'")[1].split(".")[0])

    def extension_state(self, uuid):
        reply = self.call_shell("org.gnome.Shell.Extensions", "GetExtensionInfo", uuid)
        marker = "'state': <"
        if marker not in reply:
            return None
        return float(reply.split(marker, 1)[1].split(">", 1)[0])

    def activate(self, *titles):
        """Activates the windows with these titles one after another, in one Eval,
        so inside one main-loop iteration of the Shell."""
        script = ("(() => { const titles = %s; const windows = global.display.list_all_windows();"
                  " for (const title of titles) { const w = windows.find(w => w.get_title() === title);"
                  " if (!w) throw new Error('no window ' + title); w.activate(global.get_current_time()); }"
                  " return global.display.focus_window ? global.display.focus_window.get_title() : null; })()"
                  % json.dumps(list(titles)))
        return self.eval(script)

    def focused_title(self):
        return self.eval("global.display.focus_window ? global.display.focus_window.get_title() : null")

    def window_titles(self):
        return self.eval("global.display.list_all_windows().map(w => w.get_title())")


def _gvariant_string(text):
    """Decodes a GVariant string literal as gdbus prints it."""
    if len(text) < 2 or text[0] not in "'\"":
        return text
    quote, body, out, i = text[0], text[1:-1], [], 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            n = body[i + 1]
            simple = {"n": "\n", "t": "\t", "\\": "\\", "'": "'", '"': '"', "r": "\r"}
            if n in simple:
                out.append(simple[n])
                i += 2
                continue
            if n == "u":
                out.append(chr(int(body[i + 2:i + 6], 16)))
                i += 6
                continue
            if n == "U":
                out.append(chr(int(body[i + 2:i + 10], 16)))
                i += 10
                continue
        out.append(c)
        i += 1
    del quote
    return "".join(out)
