"""Drives the real Kestrelbay binary from outside, as a user would: on a
private virtual desktop, through its tray icon, menu, windows and dialogs."""

import os
import subprocess
import time

from line_source import LineSource
from processes import stop_process
from virtual_desktop import VirtualDesktop

APP_ID = "com.kestrelbay.Kestrelbay"

# The enabled items of the tray menu, in the order the keyboard walks them.
MENU_ITEMS = ["Show Events & Stats", "Test Focus Detection", "Export Events to CSV",
              "About Kestrelbay", "Launch at Login", "Quit Kestrelbay"]

DEMO_APPS = {
    # desktop id: (WM_CLASS instance, WM_CLASS class, Name)
    "org.example.Editor": ("editor", "Editor", "Editor"),
    "org.example.Browser": ("browser", "Browser", "Browser"),
    "org.example.Mail": ("mail", "Mail", "Mail"),
}


def recorded(lines):
    """(name, quick) of every activation among printed lines, oldest first."""
    events = []
    for line in lines:
        if not line.startswith("Kestrelbay: ") or line == "Kestrelbay: Monitoring started":
            continue
        name = line[len("Kestrelbay: "):]
        events.append((name[:-2], True) if name.endswith(" *") else (name, False))
    return events


class KestrelbaySession:
    def __init__(self, binary, demo_window, desktop=None):
        self.binary = binary
        self.demo_window = demo_window
        self.desktop = desktop or VirtualDesktop()
        self.process = None
        self.output = None
        self.windows = {}
        self.stderr_path = None
        self.environment = None

    # -- lifecycle ---------------------------------------------------------
    def start(self, **env):
        try:
            return self._start(**env)
        except BaseException:
            # The desktop and the utility would otherwise outlive the failed setup.
            self.stop()
            raise

    def _start(self, **env):
        self.desktop.start()
        self._write_demo_entries()
        self.environment = self.desktop.env(LANG="en_US.UTF-8", LC_ALL="", LC_TIME="", TZ="UTC", **env)
        # Standard error goes to a file: a pipe nobody reads could fill and stall the utility.
        self.stderr_path = os.path.join(self.desktop.home, "kestrelbay.stderr")
        with open(self.stderr_path, "w") as stderr:
            self.process = subprocess.Popen([self.binary], env=self.environment, stdout=subprocess.PIPE,
                                            stderr=stderr, text=True, bufsize=1)
        self.output = LineSource(self.process.stdout)
        self.expect_line("Kestrelbay: Monitoring started")
        self.desktop.wait_for(lambda: self.desktop.tray_icon("kestrelbay"), 15, "the tray icon to dock")
        return self

    def stderr_text(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stop(self):
        stop_process(self.process)
        self.desktop.stop()

    def _write_demo_entries(self):
        folder = os.path.join(self.desktop.env()["XDG_DATA_HOME"], "applications")
        os.makedirs(folder, exist_ok=True)
        for desktop_id, (instance, wm_class, name) in DEMO_APPS.items():
            with open(os.path.join(folder, desktop_id + ".desktop"), "w", encoding="utf-8") as entry:
                entry.write("[Desktop Entry]\nType=Application\n"
                            f"Name={name}\nExec=/bin/true\nStartupWMClass={wm_class}\n")

    # -- standard output ---------------------------------------------------
    def expect_line(self, text, timeout=10):
        if self.output.wait_for(lambda line: line == text, timeout)[1] is None:
            raise AssertionError(f"no line {text!r} on stdout; seen: {self.output.history}")
        return text

    def drain_lines(self, settle=0.5):
        """Lines printed so far, after a short quiet spell: for the demo, which
        shows what a user would see a moment later. Tests wait on what they
        expect with recorded_when()."""
        time.sleep(settle)
        return self.output.lines()

    def recorded_when(self, done, timeout=10):
        """The activations printed so far, as recorded() lists them, once
        `done` holds for them; at the timeout, what there is, for the caller's
        assertion to show."""
        deadline = time.monotonic() + timeout
        while True:
            events = recorded(self.output.lines())
            left = deadline - time.monotonic()
            if done(events) or left <= 0:
                return events
            self.output.wait_for(lambda line: True, left)  # the next line, or the timeout

    # -- demo applications ---------------------------------------------------
    def open_demo_app(self, desktop_id, colour="3b6ea5", x=80, y=80):
        instance, wm_class, name = DEMO_APPS[desktop_id]
        process = self.desktop.spawn([self.demo_window, instance, wm_class, name, colour, str(x), str(y)],
                                     stdout=subprocess.PIPE, text=True)
        window = process.stdout.readline().strip()
        self.windows[desktop_id] = window
        return window

    def activate(self, desktop_id):
        self.desktop.xdotool("windowactivate", "--sync", self.windows[desktop_id])

    # -- tray menu ------------------------------------------------------------
    def open_menu(self):
        before = self.desktop.top_level_windows()
        x, y = self.desktop.tray_icon("kestrelbay")
        # The menu is on the right button; the left one opens the events window.
        self.desktop.xdotool("mousemove", str(x), str(y), "click", "3")
        return self.desktop.wait_for(lambda: self.desktop.top_level_windows() - before, 5, "the menu to open")

    def choose(self, title):
        self.open_menu_and_walk_to(title)
        self.press_return()
        # Closed is chosen: the next right click opens a new menu, not this one's end.
        self.desktop.wait_for(lambda: self.closed(self._menu), 10, "the menu to close")

    def open_menu_and_walk_to(self, title):
        """Opens the tray menu and moves its highlight to `title`."""
        self._menu = sorted(self.open_menu())[0]
        steps = MENU_ITEMS.index(title) + 1
        # Sent to the menu's window rather than typed: the window exists a
        # moment before the menu is mapped and holds the keyboard, and keys
        # typed meanwhile go to the focused application. Qt hands keys that
        # reach any of its windows to the open menu, in order.
        self.desktop.xdotool("key", "--window", self._menu, "--delay", "60", *(["Down"] * steps))

    def press_return(self):
        # The menu acts on Return's press and destroys its window, so no release follows.
        self.desktop.xdotool("keydown", "--window", self._menu, "Return")

    def export_through_menu(self, path):
        """Exports through the menu and the save dialog to `path`; the id of
        the alert that reports the outcome."""
        self.choose("Export Events to CSV")
        self.focused(self.window_named("Export Focus Events"))
        self.key("ctrl+a")
        self.type_text(path)
        self.key("Return")
        self.desktop.wait_for(lambda: os.path.exists(path), 10, "the exported file")
        return self.focused(self.alert())

    def window_named(self, title, timeout=10):
        def find():
            out = self.desktop.xdotool("search", "--onlyvisible", "--name", "^" + title + "$", check=False)
            return out.split()[0] if out else None
        return self.desktop.wait_for(find, timeout, f"a window titled {title!r}")

    def focused(self, window, timeout=10):
        """Waits until `window` has the keyboard focus: typed keys go there."""
        def has_focus():
            return self.desktop.xdotool("getwindowfocus", check=False) == str(window)
        self.desktop.wait_for(has_focus, timeout, f"window {window} to take the focus")
        return window

    def closed(self, window):
        """Whether `window` is unmapped or gone."""
        result = self.desktop.run(["xwininfo", "-id", window], check=False)
        return result.returncode != 0 or "IsUnMapped" in result.stdout

    def alert(self, timeout=10):
        """The id of an alert on screen (titled like the tray icon's window, but larger)."""
        def find():
            found = self.desktop.xdotool("search", "--onlyvisible", "--name", "^Kestrelbay$", check=False)
            for window in found.split():
                geometry = self.desktop.xdotool("getwindowgeometry", "--shell", window, check=False)
                fields = dict(line.split("=", 1) for line in geometry.splitlines() if "=" in line)
                if int(fields.get("WIDTH", "0")) > 100:
                    return window
            return None
        return self.desktop.wait_for(find, timeout, "an alert")

    def key(self, *keys):
        self.desktop.xdotool("key", "--delay", "40", *keys)

    def type_text(self, text):
        self.desktop.xdotool("type", "--delay", "5", text)
