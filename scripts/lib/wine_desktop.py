"""The private Windows desktop of every Windows test, bench and demo: the one recipe.

A private X desktop (VirtualDesktop: Xvfb, openbox, a tray host if asked;
without one Wine's explorer shows the notification-area icons in a window of
its own) and a Wine prefix of the desktop's own, copied from a template that
is made once per build folder. Every program started here runs with that
prefix, the desktop's home, display, locale and time zone, never the user's;
each is stopped by its pid, and the prefix's wineserver is ended with the
desktop.
"""

import fcntl
import json
import os
import re
import shutil
import subprocess

from line_source import LineSource
from processes import close_and_wait, stop_process
from virtual_desktop import VirtualDesktop
from waiting import wait_for

PATIENCE = 30
# Debian 12's Wine 8 reports no foreground change (EVENT_SYSTEM_FOREGROUND):
# watching needs Wine 9 or later.
WATCHING_WINE = 9


def wine_program():
    """Wine's 64-bit loader: Debian installs it off PATH."""
    return shutil.which("wine64") or "/usr/lib/wine/wine64"


def wine_version():
    """(major, minor) of the installed Wine, or None without one."""
    try:
        out = subprocess.run([wine_program(), "--version"], capture_output=True, text=True, timeout=30).stdout
    except OSError:
        return None
    match = re.search(r"wine-(\d+)\.(\d+)", out)
    return (int(match[1]), int(match[2])) if match else None


def watching_unsupported():
    """Why the foreground cannot be watched under this Wine, or None when it can."""
    version = wine_version()
    if version is None:
        return "Wine is not installed"
    if version[0] < WATCHING_WINE:
        return f"Wine {version[0]}.{version[1]} sends no foreground events (EVENT_SYSTEM_FOREGROUND); Wine 9 does"
    return None


def _quiet_wine(env):
    env.update(WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    return env


def template_prefix(folder):
    """The prefix every desktop copies, made once under `folder`: wineboot
    takes seconds, a copy a fraction of one. Several tests may ask at once:
    the first makes it, the others wait on the lock."""
    template = os.path.join(folder, "template-prefix")
    os.makedirs(folder, exist_ok=True)
    with open(template + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(template, "system.reg")):
            shutil.rmtree(template, ignore_errors=True)
            # An empty home of its own: the prefix's user folders must not
            # lead into anybody's real one.
            home = template + "-home"
            os.makedirs(home, exist_ok=True)
            env = _quiet_wine({"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "WINEPREFIX": template})
            subprocess.run([wine_program(), "wineboot", "--init"], env=env, check=True, timeout=300,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "--wait"], env=env, check=True, timeout=300)
    return template


class WineDesktop:
    def __init__(self, build_dir, tray=False, lang="en_US.UTF-8", tz="UTC", log_dir=None):
        """`build_dir` holds the template prefix (under wine/) and bin/ the
        programs of the Windows build."""
        self.build_dir = build_dir
        self.bin_dir = os.path.join(build_dir, "bin")
        self.lang, self.tz = lang, tz
        self.x11 = VirtualDesktop(tray=tray, log_dir=log_dir)
        self.prefix = None
        self._probe = None
        self._sources = []

    def start(self):
        try:
            template = template_prefix(os.path.join(self.build_dir, "wine"))
            self.x11.start()
            self.prefix = os.path.join(self.x11.home, "prefix")
            subprocess.run(["cp", "-a", template, self.prefix], check=True, timeout=120)
            return self
        except BaseException:
            self.stop()
            raise

    def stop(self):
        if self._probe:
            self._probe.stop()
            self._probe = None
        for process in reversed(self.x11.processes):
            stop_process(process, 5)
        if self.prefix:
            # The prefix's own server, found through WINEPREFIX, and with it
            # what Wine started on its own (explorer, services), which may hold
            # a copy of a program's pipes; --wait until it has gone.
            env = self.env()
            subprocess.run(["wineserver", "--kill"], env=env, timeout=30, check=False)
            subprocess.run(["wineserver", "--wait"], env=env, timeout=30, check=False)
            self.prefix = None
        read = {id(source.process) for source in self._sources}
        for source in self._sources:
            source.finish()
        self._sources.clear()
        for process in self.x11.processes:
            for pipe in (process.stdin, None if id(process) in read else process.stdout):
                if pipe and not pipe.closed:
                    pipe.close()
        self.x11.stop()

    # -- programs ------------------------------------------------------------
    def env(self, **extra):
        env = _quiet_wine(self.x11.env(WINEPREFIX=self.prefix, LANG=self.lang, LC_ALL="", LC_TIME="", TZ=self.tz))
        env.update(extra)
        return env

    def program(self, name):
        """A program of the build (bin/NAME), or one of Wine's own (regedit, notepad)."""
        path = os.path.join(self.bin_dir, name)
        return path if os.path.exists(path) else name

    def spawn(self, name, *args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, log=None):
        """Starts a Windows program on this desktop, in its prefix; text
        pipes. Stopped with the desktop, or earlier by stop()."""
        return self.x11.spawn([wine_program(), self.program(name), *args], env=self.env(), stdin=stdin,
                              stdout=stdout, log=log, text=True)

    def lines(self, process):
        """A LineSource over the program's standard output, closed with the desktop."""
        source = LineSource(process.stdout, process=process)
        self._sources.append(source)
        return source

    @staticmethod
    def stop_program(process, timeout=5):
        stop_process(process, timeout)

    def run(self, name, *args, timeout=60):
        """Runs a Windows program to its end: (status, standard output). Not
        for one that leaves a program running, which would hold the output open."""
        done = subprocess.run([wine_program(), self.program(name), *args], env=self.env(), capture_output=True,
                              text=True, timeout=timeout, stdin=subprocess.DEVNULL)
        return done.returncode, done.stdout

    def registry_value(self, key, name):
        """The data of a registry value in this prefix, or None when it is not there."""
        status, out = self.run("reg", "query", key, "/v", name)
        if status != 0:
            return None
        match = re.search(r"^\s*" + re.escape(name) + r"\s+REG_\w+\s+(.*?)\s*$", out, re.M)
        return match[1] if match else None

    def windows_path(self, path):
        """A Linux path as a Windows program in the prefix names it (drive Z: is /)."""
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    # -- windows -------------------------------------------------------------
    def probe(self):
        """The probe that looks at windows from inside the prefix, started on first use."""
        if self._probe is None:
            self._probe = WineProbe(self.spawn("kestrelbay_probe.exe", stdin=subprocess.PIPE))
        return self._probe

    def windows(self, window_class=None, title=None):
        """The visible top-level windows of that Win32 class and title (either may be None)."""
        return [w for w in self.probe()("windows")
                if window_class in (None, w["class"]) and title in (None, w["title"])]

    def window(self, window_class=None, title=None, timeout=PATIENCE):
        """The first such window, once there is one."""
        return wait_for(lambda: next(iter(self.windows(window_class, title)), None), timeout,
                        f"a window of class {window_class!r} titled {title!r}")

    def gone(self, window_class=None, title=None):
        return not self.windows(window_class, title)

    def foreground(self):
        """The foreground window, or None for a moment between two."""
        try:
            return self.probe()("foreground")[0]
        except ProbeError:
            return None

    def wait_foreground(self, window_class=None, title=None, timeout=PATIENCE):
        def there():
            window = self.foreground()
            return window and window_class in (None, window["class"]) and title in (None, window["title"])
        return wait_for(there, timeout, f"a window of class {window_class!r} titled {title!r} in the foreground")

    def x_window(self, title, timeout=PATIENCE):
        """The X window that shows the Windows window of that exact title."""
        def find():
            out = self.x11.xdotool("search", "--onlyvisible", "--name", "^" + re.escape(title) + "$", check=False)
            return out.split()[0] if out else None
        return wait_for(find, timeout, f"an X window titled {title!r}")

    def focus(self, title):
        """Gives the keyboard to the X window of that title as a click would,
        when it does not have it yet: the window manager may keep the focus
        where it was when a program brings a window forward."""
        window = self.x_window(title)

        def focused():
            if self.x11.xdotool("getwindowfocus", check=False) == window:
                return True
            self.x11.xdotool("windowactivate", "--sync", window, check=False)
            return False
        wait_for(focused, PATIENCE, f"the window titled {title!r} to have the keyboard")

    def activate(self, title):
        """As a click on the window would: through the window manager."""
        self.x11.xdotool("windowactivate", "--sync", self.x_window(title))

    def docked_icon(self):
        """Centre (x, y) of a notification-area icon docked in the tray host, or
        None before one is: Wine's explorer holds every program's icon windows."""
        return self.x11.tray_icon("explorer.exe")

    def keys(self, *keys):
        self.x11.xdotool("key", "--clearmodifiers", "--delay", "40", *keys)

    def type_text(self, text):
        self.x11.xdotool("type", "--delay", "10", text)


class WineProbe:
    """kestrelbay_probe.exe's client: one command a line, answered with JSON
    lines and "ok", or "error: WHAT", which raises."""

    def __init__(self, process):
        self.process = process

    def __call__(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        answer = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError(f"the probe ended (status {self.process.poll()}) on {command!r}")
            line = line.rstrip("\r\n")
            if line == "ok":
                return answer
            if line.startswith("error: "):
                raise ProbeError(f"{command}: {line[7:]}")
            answer.append(json.loads(line))

    def stop(self):
        close_and_wait(self.process, 5)
        self.process.stdout.close()


class ProbeError(RuntimeError):
    pass
