"""The tray over D-Bus, and one instance per session: the real binary on a
private X desktop (Xvfb, openbox, no XEmbed tray) with a StatusNotifierWatcher
on a private session bus, driven the way a desktop's panel drives it.

Usage: test_tray_dbus.py <kestrelbay binary> <demo_window binary>
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
from wayland_desktops import HeadlessSway  # noqa: E402
from private_bus import PrivateBus  # noqa: E402
from processes import stop_process  # noqa: E402
from virtual_desktop import VirtualDesktop  # noqa: E402
from waiting import wait_for  # noqa: E402
from gi.repository import Gio, GLib  # noqa: E402

BINARY = DEMO_WINDOW = None
WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
WINDOW_TITLE = "Kestrelbay - Focus Monitor"
# Limits only keep a broken run from hanging; the sanitizer build starts slowly.
STARTUP = 60
CHANGE = 30


def shown(label):
    """The text a host shows for a dbusmenu label: '_' marks the mnemonic, '__' is one '_'."""
    return re.sub(r"_(.)", r"\1", label)


def expected_menu(count, launch_at_login):
    """(text, enabled, check mark or None, shortcut) of the twelve items; "-" for a separator."""
    separator = ("-", True, None, "")
    return [
        ("Kestrelbay - Focus Monitor", False, None, ""),
        (f"Monitoring Active \u2022 {count} events", False, None, ""),
        separator,
        ("Show Events & Stats", True, None, "Control+E"),
        ("Test Focus Detection", True, None, "Control+T"),
        ("Export Events to CSV", True, None, "Control+X"),
        separator,
        ("About Kestrelbay", True, None, ""),
        separator,
        ("Launch at Login", True, launch_at_login, ""),
        separator,
        ("Quit Kestrelbay", True, None, "Control+Q"),
    ]


def menu_row(properties):
    if properties.get("type") == "separator":
        return ("-", properties.get("enabled", True), None, "")
    check = None
    if properties.get("toggle-type") == "checkmark":
        check = properties.get("toggle-state") == 1
    shortcut = "+".join(properties.get("shortcut", [[]])[0])
    return (shown(properties.get("label", "")), properties.get("enabled", True), check, shortcut)


class App:
    """One run of the binary; its output goes to a file read afresh each time."""

    def __init__(self, desktop, env, log):
        self.desktop = desktop
        self.log = log
        with open(log, "w") as out:
            self.process = subprocess.Popen([BINARY], env=env, stdout=out, stderr=subprocess.STDOUT)

    def output(self):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return f.read()

    def recorded(self):
        return [line for line in self.output().splitlines()
                if line.startswith("Kestrelbay: ") and line != "Kestrelbay: Monitoring started"
                and not line.startswith("Kestrelbay: no system tray")]

    def wait_started(self):
        self.desktop.wait_for(lambda: "Kestrelbay: Monitoring started\n" in self.output() or
                              self.process.poll() is not None, STARTUP, "Kestrelbay to start")
        if self.process.poll() is not None:
            raise AssertionError(f"Kestrelbay ended with {self.process.returncode}:\n{self.output()}")

    def windows(self):
        if hasattr(self.desktop, "windows_of"):
            return self.desktop.windows_of(self.process.pid)
        found = self.desktop.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                                  "--name", f"^{WINDOW_TITLE}$"], check=False)
        return found.stdout.split()

    def stop(self):
        stop_process(self.process, 20)


class BusConnection:
    """A client connection to the private bus, asking as a desktop's panel would."""

    def __init__(self, address):
        self.connection = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    def close(self):
        self.connection.close_sync(None)

    def call(self, name, path, interface, method, args=None, reply_type=None):
        reply = self.connection.call_sync(name, path, interface, method, args,
                                          GLib.VariantType(reply_type) if reply_type else None,
                                          Gio.DBusCallFlags.NONE, 10000, None)
        return reply.unpack() if reply is not None else None

    def property(self, name, path, interface, prop):
        (value,) = self.call(name, path, "org.freedesktop.DBus.Properties", "Get",
                             GLib.Variant("(ss)", (interface, prop)), "(v)")
        return value


class DesktopTest(unittest.TestCase):
    with_bus = True
    with_watcher = True

    @classmethod
    def setUpClass(cls):
        cls.desktop = VirtualDesktop(tray=False).start()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def setUp(self):
        self.apps = []
        self.bus = None
        env = {"LANG": "en_US.UTF-8", "LC_ALL": "", "LC_TIME": "", "TZ": "UTC"}
        if self.with_bus:
            private = PrivateBus()
            self.addCleanup(private.stop)
            if self.with_watcher:
                private.start_watcher()
            self.private = private
            env["DBUS_SESSION_BUS_ADDRESS"] = private.address
            self.bus = BusConnection(private.address)
            self.addCleanup(self.bus.close)
        self.env = self.desktop.env(**env)

    def tearDown(self):
        for app in reversed(self.apps):
            app.stop()

    def start_app(self):
        app = App(self.desktop, self.env, os.path.join(self.desktop.home, f"kestrelbay-{len(self.apps)}.log"))
        self.apps.append(app)
        app.wait_started()
        return app

    def wait_for(self, predicate, what, timeout=CHANGE):
        return self.desktop.wait_for(predicate, timeout, what)

    def items(self):
        return self.bus.property(WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisteredStatusNotifierItems")

    def item_of(self, pid):
        # Qt registers the item under its connection's unique name.
        for item in self.items():
            try:
                (owner_pid,) = self.bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                             "GetConnectionUnixProcessID", GLib.Variant("(s)", (item,)), "(u)")
            except GLib.Error:  # gone meanwhile
                continue
            if owner_pid == pid:
                return item
        return None


class TrayOverDBus(DesktopTest):
    def start_item(self):
        """Starts the app and returns it once its item is on the watcher."""
        app = self.start_app()
        self.service = self.wait_for(lambda: self.item_of(app.process.pid), "the tray item to register")
        self.menu_path = self.bus.property(self.service, "/StatusNotifierItem", ITEM, "Menu")
        return app

    def layout(self):
        """[(id, row)] of the menu's top level, as a host reads it."""
        _, (_, _, children) = self.bus.call(self.service, self.menu_path, MENU, "GetLayout",
                                            GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        return [(item_id, menu_row(properties)) for item_id, properties, _ in children]

    def click(self, text):
        item_id = next(i for i, row in self.layout() if row[0] == text)
        self.bus.call(self.service, self.menu_path, MENU, "Event",
                      GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("s", ""), 0)))

    def test_menu_holds_the_twelve_items(self):
        self.start_item()
        self.assertEqual([row for _, row in self.layout()], expected_menu(0, False))

    def test_rebuilds_change_the_items_in_place(self):
        app = self.start_item()
        ids = [item_id for item_id, _ in self.layout()]
        self.assertEqual(len(set(ids)), 12)

        editor = self.desktop.spawn([DEMO_WINDOW, "editor", "Editor", "Editor", "3b6ea5", "60", "80"],
                                    stdout=subprocess.PIPE, text=True)
        window = editor.stdout.readline().strip()
        editor.stdout.close()
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.wait_for(lambda: app.recorded(), "the switch to be recorded")

        def rows():
            return [row for _, row in self.layout()]

        # The 5-second rebuild brings the count; Launch at Login rebuilds at once.
        self.wait_for(lambda: rows() == expected_menu(len(app.recorded()), False), "the count to change")
        self.assertEqual([item_id for item_id, _ in self.layout()], ids)
        self.click("Launch at Login")
        self.wait_for(lambda: rows() == expected_menu(len(app.recorded()), True), "the check mark")
        self.assertEqual([item_id for item_id, _ in self.layout()], ids)
        self.assertTrue(os.path.exists(os.path.join(self.env["XDG_CONFIG_HOME"], "autostart",
                                                    "com.kestrelbay.Kestrelbay.desktop")))

    def test_what_each_click_over_dbus_does(self):
        activate = lambda: self.bus.call(self.service, "/StatusNotifierItem", ITEM, "Activate",  # noqa: E731
                                         GLib.Variant("(ii)", (0, 0)))
        cases = [
            ("Activate (a left click on the icon)", activate, "window"),
            ("Show Events & Stats", lambda: self.click("Show Events & Stats"), "window"),
            ("Quit Kestrelbay", lambda: self.click("Quit Kestrelbay"), "exit 0"),
        ]
        for label, act, outcome in cases:
            with self.subTest(label):
                app = self.start_item()
                try:
                    self.assertEqual(app.windows(), [], "with a tray, no window at startup")
                    act()
                    if outcome == "window":
                        self.wait_for(lambda: len(app.windows()) == 1, "the events window")
                        self.assertIsNone(app.process.poll())
                    else:
                        self.assertEqual(app.process.wait(CHANGE), 0, app.output())
                finally:
                    app.stop()

    def test_second_start_hands_over_to_the_first(self):
        first = self.start_item()
        second = subprocess.run([BINARY], env=self.env, capture_output=True, text=True, timeout=STARTUP)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn("already running", second.stdout)
        self.assertNotIn("Monitoring started", second.stdout)
        self.wait_for(lambda: len(first.windows()) == 1, "the first instance's events window")
        self.assertIsNone(first.process.poll())
        self.assertEqual(len(self.items()), 1)


class WithoutATray(DesktopTest):
    """No tray host at all: the events window carries every command of the
    menu, closing it ends Kestrelbay, and a tray host that starts later gets
    the item without a restart."""
    with_watcher = False

    def start_alone(self):
        app = self.start_app()
        self.wait_for(lambda: len(app.windows()) == 1, "the window that stands in for the tray")
        self.assertIn("Kestrelbay: no system tray found", app.output())
        return app

    def close_window(self, app):
        """Closes the events window as its close button would: openbox's Alt+F4."""
        (window,) = app.windows()
        self.desktop.xdotool("windowactivate", "--sync", window)
        # Typed, not sent to the window: the window manager's binding, as a user's key.
        self.desktop.xdotool("key", "alt+F4", check=False)

    def close_until(self, app, done, what):
        """Closes the window, again until `done`: under load a close can
        reach the desktop before the window is ready to take it."""
        def attempt():
            if done():
                return True
            if app.windows():
                self.close_window(app)
            return False
        wait_for(attempt, CHANGE, what, interval=1.0)

    def test_closing_the_window_ends_kestrelbay(self):
        app = self.start_alone()
        self.close_until(app, lambda: app.process.poll() is not None, "Kestrelbay to end")
        self.assertEqual(app.process.wait(CHANGE), 0, app.output())

    def test_a_tray_host_that_starts_later_gets_the_item(self):
        app = self.start_alone()
        self.private.start_watcher()
        self.wait_for(lambda: self.item_of(app.process.pid), "the tray item to register")
        # The item can register before the line that says so is written.
        self.wait_for(lambda: "a system tray appeared" in app.output(), "the app to say the tray appeared")
        self.assertEqual(app.output().count("a system tray appeared"), 1, app.output())
        # An ordinary events window from now on: closing it ends nothing.
        self.close_until(app, lambda: not app.windows() or app.process.poll() is not None, "the window to close")
        self.assertIsNone(app.process.poll(), app.output())

    def test_every_command_by_its_shortcut(self):
        app = self.start_alone()
        (window,) = app.windows()

        def windows_of_app():
            return self.desktop.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                     str(app.process.pid)], check=False).stdout.split()

        def press(keys):
            self.desktop.xdotool("windowactivate", "--sync", window)
            # Typed through the server, as a keyboard would: an application may ignore sent events.
            self.desktop.xdotool("key", keys, check=False)

        press("ctrl+e")  # already open: the same one window
        press("ctrl+t")  # the test entry, and its alert
        self.wait_for(lambda: len(windows_of_app()) == 2, "the test entry's alert")
        self.desktop.xdotool("key", "Return")
        self.wait_for(lambda: len(windows_of_app()) == 1, "the alert to close")
        press("ctrl+x")  # the save dialog, for the test entry
        self.wait_for(lambda: len(windows_of_app()) == 2, "the save dialog")
        self.desktop.xdotool("key", "Escape")
        self.wait_for(lambda: len(windows_of_app()) == 1, "the save dialog to close")
        self.wait_for(lambda: app.windows() == [window], "the events window to be the only one again")
        press("ctrl+q")
        self.assertEqual(app.process.wait(CHANGE), 0, app.output())


class WithoutASessionBus(DesktopTest):
    with_bus = False

    def test_a_second_start_exits_and_a_stale_lock_does_not_block(self):
        lock = os.path.join(self.env["XDG_RUNTIME_DIR"], "kestrelbay.lock")
        first = self.start_app()
        self.assertEqual(os.stat(lock).st_mode & 0o777, 0o600)
        second = subprocess.run([BINARY], env=self.env, capture_output=True, text=True, timeout=STARTUP)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn("already running", second.stdout)
        self.assertNotIn("Monitoring started", second.stdout)
        self.assertIsNone(first.process.poll())

        # Killed outright, the first leaves its lock file behind.
        first.process.send_signal(signal.SIGKILL)
        first.process.wait()
        self.assertTrue(os.path.exists(lock))
        self.start_app()


class SwayDesktop:
    """A private headless sway; Kestrelbay runs on it through Qt's wayland
    platform. The same interface as VirtualDesktop, as far as these tests use it."""

    def start(self):
        self.home = tempfile.mkdtemp(prefix="kestrelbay-sway-user-")
        self.sway = HeadlessSway().start()
        return self

    def stop(self):
        self.sway.stop()
        shutil.rmtree(self.home, ignore_errors=True)

    def env(self, **extra):
        private = self.home
        env = dict(os.environ, HOME=private, XDG_CONFIG_HOME=os.path.join(private, ".config"),
                   XDG_DATA_HOME=os.path.join(private, ".local/share"), XDG_CACHE_HOME=os.path.join(private, ".cache"),
                   XDG_RUNTIME_DIR=os.path.join(private, "runtime"), WAYLAND_DISPLAY=self.sway.display,
                   XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="sway", QT_QPA_PLATFORM="wayland",
                   GIO_USE_VFS="local", GSETTINGS_BACKEND="memory")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY"):
            env.pop(name, None)
        env.update(extra)
        return env

    def windows_of(self, pid):
        """The ids of the visible windows of the process, as sway's tree says."""
        tree = json.loads(subprocess.run(["swaymsg", "-s", self.sway.ipc, "-t", "get_tree", "-r"],
                                         capture_output=True, text=True, timeout=30, check=True).stdout)
        found, nodes = [], [tree]
        while nodes:
            node = nodes.pop()
            if node.get("pid") == pid and node.get("visible"):
                found.append(str(node["id"]))
            nodes += node.get("nodes", []) + node.get("floating_nodes", [])
        return found

    wait_for = staticmethod(wait_for)


class WithoutATrayOnSway(WithoutATray):
    """The same from Qt's wayland platform, on a sway without a bar."""

    @classmethod
    def setUpClass(cls):
        if not shutil.which("sway"):
            raise unittest.SkipTest("sway is not installed")
        cls.desktop = SwayDesktop().start()

    def close_window(self, app):
        (window,) = app.windows()
        subprocess.run(["swaymsg", "-s", self.desktop.sway.ipc, f"[con_id={window}] kill"], check=True,
                       capture_output=True, timeout=30)

    # sway takes no keys from a test; the same window's shortcuts are run on X11 above.
    test_every_command_by_its_shortcut = None


class TrayOnSway(TrayOverDBus):
    """The same item and menu from Qt's wayland platform."""

    @classmethod
    def setUpClass(cls):
        if not shutil.which("sway"):
            raise unittest.SkipTest("sway is not installed")
        cls.desktop = SwayDesktop().start()

    def test_menu_holds_the_twelve_items(self):
        super().test_menu_holds_the_twelve_items()
        self.click("Show Events & Stats")
        app = self.apps[-1]
        self.wait_for(lambda: len(app.windows()) == 1, "the events window")

    # The other cases need X windows of ours or repeat what is already shown.
    test_rebuilds_change_the_items_in_place = None
    test_what_each_click_over_dbus_does = None
    test_second_start_hands_over_to_the_first = None


if __name__ == "__main__":
    BINARY, DEMO_WINDOW = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])
