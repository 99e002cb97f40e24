"""The real binary on a headless GNOME Shell (43 on Debian 12, 48 on Debian 13)
with native Wayland windows.

Usage: test_gnome_shell.py <kestrelbay binary> <wayland_test_client binary>

One private session runs through the cases in order, with three Shell
starts in all: the first start with nothing installed, the login after it
(the Shell restarted with the extension enabled), and a Shell restart while
Kestrelbay runs. Kestrelbay has a tray (a StatusNotifier host) until the
last cases, which take the host away: there our extension shows Kestrelbay's
item in the top bar."""

import collections
import csv
import json
import os
import pty
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "lib"))
from gnome_shell_session import PATIENCE, GnomeShellSession  # noqa: E402
from line_source import LineSource  # noqa: E402
from png_image import PngImage  # noqa: E402
from processes import stop_process  # noqa: E402
from virtual_desktop import VirtualDesktop  # noqa: E402
from waiting import wait_for  # noqa: E402
from wayland_client import WaylandTestClient  # noqa: E402

BINARY = CLIENT = None
UUID = "kestrelbay@kestrelbay.com"
NEEDS_USER_STATUS = 3
# GNOME Shell refuses an extension that fits it: no login would help.
SHELL_REFUSES_STATUS = 4
# The user said no to a change in their GNOME, or nobody could be asked: nothing changed.
DECLINED_STATUS = 5
# Longer than the quick-switch threshold (2 s): the switch after such a pause
# is, by definition, no quick switch. It orders events; it waits for nothing.
PAST_QUICK_SWITCH = 2.1

DESKTOP_ENTRIES = {
    "org.kestrelbay.Alpha": "Alpha Editor",
    "org.kestrelbay.Gamma": "Gamma Viewer",
}


# Our item in the top bar, as the extension adds it to the panel.
ITEM = "Main.panel.statusArea['kestrelbay']"
ITEM_SHOWN = ITEM + " !== undefined"
# Each entry of the item's menu as the user sees it: "-" for a separator,
# else [text, clickable, checked] (2 is the Shell's CHECK ornament).
ITEM_ROWS = ("(() => { const item = %s; if (!item) return null; return item.menu._getMenuItems().map(i =>"
             " i.has_style_class_name('popup-separator-menu-item') ? '-' : [i.label.text, i.reactive,"
             " i._ornament === 2]); })()" % ITEM)
# The Shell's own status button beside it (quick settings, GNOME 43 and later).
SHELLS_OWN = "Main.panel.statusArea.quickSettings"
# [x, y, width, height] of a panel button on the stage, in whole pixels.
AREA = ("(() => { const button = %s; const [x, y] = button.get_transformed_position();"
        " const [width, height] = button.get_transformed_size(); return [x, y, width, height].map(Math.round); })()")
# Once both buttons are on the screen and our St.Icon holds its image: St
# puts the image in the icon's texture actor once it has loaded, and never
# when no loader can read the file.
ICON_DRAWN = ("(() => { const item = %s, own = %s; if (!item || !item.is_mapped() || !own.is_mapped()) return false;"
              " const content = item.first_child.first_child && item.first_child.first_child.content;"
              " if (!content) return false; const [known, width, height] = content.get_preferred_size();"
              " return known && width > 0 && height > 0; })()" % (ITEM, SHELLS_OWN))
# The panel's text colour, in which the Shell draws a symbolic icon.
ICON_COLOUR = ("(() => { const c = %s.first_child.get_theme_node().get_foreground_color();"
               " return [c.red, c.green, c.blue]; })()" % ITEM)
# A pixel counts as drawn when it is this much lighter (0-255) than the bar:
# a glyph's pixel at least a third covered in the text colour.
CLEARLY_BRIGHTER = 80
AUTOSTART_ENTRY = os.path.join("autostart", "com.kestrelbay.Kestrelbay.desktop")
FOCUS_WATCH = "com.kestrelbay.Kestrelbay.FocusWatch"
# What the Shell broadcasts after its reports, to tell when all of them have arrived.
MARK = "org.kestrelbay.Test"


def item_rows(count, launch_at_login=False):
    """The tray menu's twelve entries, as the item must show them."""
    return [["Kestrelbay - Focus Monitor", False, False], ["Monitoring Active \u2022 %d events" % count, False, False],
            "-", ["Show Events & Stats", True, False], ["Test Focus Detection", True, False],
            ["Export Events to CSV", True, False], "-", ["About Kestrelbay", True, False], "-",
            ["Launch at Login", True, launch_at_login], "-", ["Quit Kestrelbay", True, False]]


def luminance(pixel):
    return 0.299 * pixel[0] + 0.587 * pixel[1] + 0.114 * pixel[2]


def drawn_pixels(path):
    """The pixels of a screenshot of a panel button clearly brighter than the
    bar behind them (the colour most of the button's area has), and how many
    of them are fully lit: within a few steps of the brightest."""
    pixels = list(PngImage.read(path).pixels())
    background = luminance(collections.Counter(pixels).most_common(1)[0][0])
    drawn = [pixel for pixel in pixels if luminance(pixel) > background + CLEARLY_BRIGHTER]
    brightest = max(drawn, key=luminance, default=None)
    full = [pixel for pixel in drawn if luminance(pixel) >= luminance(brightest) - 24]
    return drawn, full, brightest


def lines_when(output, count, what):
    """Every line of `output` so far, once there are at least `count`."""
    return wait_for(lambda: len(output.lines()) >= count and output.lines(), PATIENCE, what)


class Client:
    """The windows of one application, all in one wayland_test_client."""

    def __init__(self, session, app_id, *titles):
        self.titles = titles
        self.windows = WaylandTestClient(CLIENT, session.env(WAYLAND_DISPLAY=session.display))
        for index, title in enumerate(titles):
            self.windows.open("w%d" % index, app_id, title, timeout=PATIENCE)

    def stop(self):
        self.windows.stop()


class Kestrelbay:
    def __init__(self, session, platform, binary=None, **extra):
        env = session.env(WAYLAND_DISPLAY=session.display, QT_QPA_PLATFORM=platform, **extra)
        self.stderr_path = os.path.join(session.root, "kestrelbay-%d.err" % time.monotonic_ns())
        self.stderr_file = open(self.stderr_path, "w")
        self.process = subprocess.Popen([binary or BINARY], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=self.stderr_file, text=True)
        self.output = LineSource(self.process.stdout)

    def stderr(self):
        with open(self.stderr_path) as errors:
            return errors.read()

    def wait_exit(self):
        status = self.process.wait(120)
        self.output.finish()
        self.stderr_file.close()
        return status

    def stop(self):
        stop_process(self.process, 30)
        self.output.finish()
        self.stderr_file.close()


class Ears:
    """Who hears our extension's focus reports. A bystander listens to
    everything the Shell broadcasts, as any program may; a bus monitor sees
    every report, whoever it is addressed to."""

    def __init__(self, session):
        self.session = session
        env = session.env()
        self.bystander = LineSource.run(["gdbus", "monitor", "--session", "--dest", "org.gnome.Shell"], env)
        self.monitor = LineSource.run(["dbus-monitor", "--session", "type='signal',interface='%s'" % FOCUS_WATCH,
                                       "type='signal',interface='%s'" % MARK], env)
        self.marks = 0

    def stop(self):
        self.bystander.stop()
        self.monitor.stop()

    def heard(self):
        """Once everything the Shell sent so far has arrived: the bystander's
        lines about our interface, and (destination, arguments) of each report
        the monitor saw."""
        self.marks += 1
        token = "mark-%d" % self.marks
        emit = ("imports.gi.Gio.DBus.session.emit_signal(null, '/org/kestrelbay/Test', '%s', 'Mark',"
                " new imports.gi.GLib.Variant('(s)', ['%s'])); true" % (MARK, token))

        def arrived():
            if all(any(token in line for line in ear.lines()) for ear in (self.bystander, self.monitor)):
                return True
            # The listeners may not have subscribed yet: the mark goes again.
            self.session.eval(emit)
            return False
        wait_for(arrived, PATIENCE, "the Shell's mark %s" % token, interval=0.5)
        bystander = [line for line in self.bystander.lines() if FOCUS_WATCH in line]
        reports, current = [], None
        for line in self.monitor.lines():
            if line.startswith("signal "):
                fields = dict(field.split("=", 1) for field in line.replace(";", "").split() if "=" in field)
                current = None
                if fields.get("member") == "FocusChanged":
                    current = []
                    reports.append((fields.get("destination"), current))
            elif current is not None and line.startswith(" "):
                kind, _, value = line.strip().partition(" ")
                current.append(value.strip('"') if kind == "string" else int(value))
        return bystander, reports


def bus_names_of(session, pid):
    """The unique bus names of the session-bus connections made by process
    pid (Qt's, and any GLib opens), once there is one."""
    def lookup():
        names = session.gdbus("call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                              "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames")
        found = []
        for name in names.replace("'", " ").replace(",", " ").split():
            if not name.startswith(":"):
                continue
            try:
                owner = session.gdbus("call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                      "/org/freedesktop/DBus", "--method",
                                      "org.freedesktop.DBus.GetConnectionUnixProcessID", name)
            except RuntimeError:
                continue
            if owner == "(uint32 %d,)" % pid:
                found.append(name)
        return found
    return wait_for(lookup, PATIENCE, "the bus name of process %d" % pid)


def bus_name_of(session, pid):
    """The unique bus name of the first session-bus connection process pid made."""
    return bus_names_of(session, pid)[0]


class ShellCases:
    """What every class of cases here does with the Shell and Kestrelbay's alert."""

    ALERTS = "global.display.list_all_windows().filter(w => w.get_wm_class() === 'com.kestrelbay.Kestrelbay')"

    def wait_for_alert(self, kestrelbay):
        """Waits until Kestrelbay's alert, its only window, is on the Shell."""
        wait_for(lambda: kestrelbay.process.poll() is not None or self.session.eval(self.ALERTS + ".length"),
                 PATIENCE, "the alert")
        self.assertIsNone(kestrelbay.process.poll(), "Kestrelbay exited before it showed the alert")
        self.assertEqual(self.session.eval(self.ALERTS + ".map(w => w.get_title())"), ["Kestrelbay"])

    def close_alert(self, kestrelbay):
        """Waits for Kestrelbay's alert on the Shell and closes it as a user
        would, again until Kestrelbay ends: a window asked to close before
        its client is ready for that stays open."""
        self.wait_for_alert(kestrelbay)

        def closed():
            if kestrelbay.process.poll() is not None:
                return True
            self.session.eval(self.ALERTS + ".forEach(w => w.delete(global.get_current_time())); true")
            return False
        wait_for(closed, PATIENCE, "Kestrelbay to end after its alert", interval=0.5)

    def install_through_alert(self, kestrelbay):
        """Answers Kestrelbay's question with Install, until it says what it did."""
        self.say_yes(kestrelbay, lambda: "log out and log in" in kestrelbay.stderr(), "the extension installed")

    def say_yes(self, kestrelbay, done, what):
        """Answers Kestrelbay's question with its default button (Install,
        Turn On) by pressing Return on the alert as a user would, through the
        Shell's own virtual keyboard, again until done()."""
        alert = ("global.display.list_all_windows().find(w => w.get_wm_class() === 'com.kestrelbay.Kestrelbay'"
                 " && w.get_title() === 'Kestrelbay')")
        press = ("(() => { const w = %s; if (!w) return false;"
                 " if (global.display.focus_window !== w) { w.activate(global.get_current_time()); return false; }"
                 " const Clutter = imports.gi.Clutter;"
                 # GNOME 51 dropped Clutter's global backend for the stage's context's.
                 " const backend = Clutter.get_default_backend ? Clutter.get_default_backend()"
                 "     : global.stage.get_context().get_backend();"
                 " const keyboard = backend.get_default_seat()"
                 "     .create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);"
                 " const now = imports.gi.GLib.get_monotonic_time();"
                 " keyboard.notify_keyval(now, Clutter.KEY_Return, Clutter.KeyState.PRESSED);"
                 " keyboard.notify_keyval(now + 1000, Clutter.KEY_Return, Clutter.KeyState.RELEASED);"
                 " return true; })()" % alert)
        wait_for(lambda: kestrelbay.process.poll() is not None or self.session.eval("!!" + alert), PATIENCE,
                 "the question")

        def answered():
            if done():
                return True
            self.assertIsNone(kestrelbay.process.poll(), "Kestrelbay ended: " + kestrelbay.stderr())
            self.session.eval(press)
            return False
        wait_for(answered, PATIENCE, what, interval=0.5)

    def user_copy(self):
        return os.path.join(self.session.dirs["data"], "gnome-shell", "extensions", UUID)


class GnomeShellSessions(ShellCases, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = GnomeShellSession().start_buses()
        cls.panel = None
        cls.x_server = VirtualDesktop(tray=False).start()
        cls.session.write_shell_settings()
        applications = os.path.join(cls.session.dirs["data"], "applications")
        os.makedirs(applications)
        for app_id, name in DESKTOP_ENTRIES.items():
            with open(os.path.join(applications, app_id + ".desktop"), "w") as entry:
                entry.write("[Desktop Entry]\nType=Application\nName=%s\nExec=true\n" % name)
        cls.clients = []
        cls.kestrelbay = None
        cls.ears = None
        cls.watch_names = set()
        cls.expected = []  # every line the running Kestrelbay must have printed, in order
        cls.session.start_shell()

    @classmethod
    def tearDownClass(cls):
        if cls.kestrelbay:
            errors = cls.kestrelbay.stderr()
            cls.kestrelbay.stop()
            if errors:
                print("\n--- Kestrelbay's standard error ---\n" + errors, file=sys.stderr)
        for client in cls.clients:
            client.stop()
        if cls.ears:
            cls.ears.stop()
        cls.x_server.stop()
        cls.session.stop()

    # --- helpers -----------------------------------------------------------

    def open_app(self, app_id, *titles):
        client = Client(self.session, app_id, *titles)
        self.clients.append(client)
        return client

    def switch(self, *titles, lines):
        """Activates windows in one Eval, after a pause that keeps the first
        switch from being quick, and checks Kestrelbay's whole output."""
        time.sleep(PAST_QUICK_SWITCH)
        self.session.activate(*titles)
        self.expect(lines)

    def expect(self, lines):
        self.expected.extend("Kestrelbay: " + line for line in lines)
        output = lines_when(self.kestrelbay.output, len(self.expected), "the lines %r" % lines)
        self.assertEqual(output, self.expected)

    # --- the cases, in order -------------------------------------------------

    def test_0_first_start_cancelled_changes_nothing(self):
        kestrelbay = Kestrelbay(self.session, "wayland")
        # Closing the question is its Cancel, as Escape is.
        self.close_alert(kestrelbay)
        # Its errors say why it ended otherwise (a sanitizer's report, say).
        self.assertEqual(kestrelbay.wait_exit(), DECLINED_STATUS, kestrelbay.stderr())
        self.assertEqual(kestrelbay.output.lines(), [])
        errors = kestrelbay.stderr()
        self.assertIn("Nothing was changed in GNOME", errors)
        self.assertNotIn("log out and log in", errors)
        self.assert_nothing_changed()
        # Told to end while it asks, it ends at once, as if Cancel had been chosen.
        for number in (signal.SIGTERM, signal.SIGINT):
            kestrelbay = Kestrelbay(self.session, "wayland")
            self.wait_for_alert(kestrelbay)
            kestrelbay.process.send_signal(number)
            try:
                status = kestrelbay.wait_exit()
            finally:
                stop_process(kestrelbay.process)
            self.assertEqual(status, DECLINED_STATUS, kestrelbay.stderr())
            self.assertIn("Nothing was changed in GNOME", kestrelbay.stderr())
            self.assert_nothing_changed()
        # A watch with nobody at a terminal asks nobody, and says how to do it.
        env = self.session.env(WAYLAND_DISPLAY=self.session.display)
        watch = subprocess.run([BINARY, "--watch"], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                               text=True, timeout=120)
        self.assertEqual((watch.returncode, watch.stdout), (DECLINED_STATUS, ""), watch.stderr)
        self.assertIn("Standard input is not a terminal", watch.stderr)
        self.assertIn("start Kestrelbay again and choose Install", watch.stderr)
        self.assert_nothing_changed()
        # One at a terminal that answers no.
        controller, terminal = pty.openpty()
        try:
            os.write(controller, b"n\n")
            watch = subprocess.run([BINARY, "--watch"], env=env, stdin=terminal, capture_output=True, text=True,
                                   timeout=120)
        finally:
            os.close(terminal)
            os.close(controller)
        self.assertEqual(watch.returncode, DECLINED_STATUS, watch.stderr)
        self.assertIn("Install? [y/N]", watch.stderr)
        self.assertNotIn("not a terminal", watch.stderr)
        self.assert_nothing_changed()
        # Ctrl+C while it asks is a no, at once: the question does not wait for a line.
        errors_path = os.path.join(self.session.root, "interrupted-watch.err")

        def errors():
            with open(errors_path) as errors_file:
                return errors_file.read()

        controller, terminal = pty.openpty()
        try:
            with open(errors_path, "w") as errors_file:
                watch = subprocess.Popen([BINARY, "--watch"], env=env, stdin=terminal, stdout=subprocess.PIPE,
                                         stderr=errors_file, text=True)
            try:
                wait_for(lambda: "Install? [y/N]" in errors(), PATIENCE, "the watch's question")
                watch.send_signal(signal.SIGINT)
                output, _ = watch.communicate(timeout=PATIENCE)
            finally:
                stop_process(watch)
        finally:
            os.close(terminal)
            os.close(controller)
        self.assertEqual((watch.returncode, output), (DECLINED_STATUS, ""), errors())
        self.assert_nothing_changed()

    def assert_nothing_changed(self):
        extensions = os.path.dirname(self.user_copy())
        self.assertEqual(os.listdir(extensions) if os.path.isdir(extensions) else [], [])
        self.assertEqual(self.session.shell_setting("enabled-extensions"), "@as []")
        self.assertIsNone(self.session.extension_state(UUID))

    def test_1_first_start_installs_enables_and_records_nothing(self):
        kestrelbay = Kestrelbay(self.session, "wayland")
        self.install_through_alert(kestrelbay)
        # Then it says what it did, and that a login is needed, in a second alert.
        self.close_alert(kestrelbay)
        self.assertEqual(kestrelbay.wait_exit(), NEEDS_USER_STATUS)
        self.assertEqual(kestrelbay.output.lines(), [], "nothing may be recorded, not even 'Monitoring started'")
        errors = kestrelbay.stderr()
        self.assertIn("log out and log in", errors)
        self.assertIn("AppIndicator", errors)
        # The format this Shell loads: legacy before 45, ES modules from 45 on.
        legacy = self.session.shell_major() < 45
        with open(os.path.join(self.user_copy(), "metadata.json")) as metadata:
            self.assertEqual(json.load(metadata)["shell-version"],
                             ["43", "44"] if legacy else ["45", "46", "47", "48", "49", "50", "51"])
        with open(os.path.join(self.user_copy(), "extension.js")) as code:
            self.assertIn("function init(" if legacy else "export default class", code.read())
        self.assertEqual(self.session.shell_setting("enabled-extensions"), "['%s']" % UUID)
        # The running Shell cannot load it: that is why the login is needed.
        self.assertIsNone(self.session.extension_state(UUID))
        # A watch says the same on standard error alone: no alert waits for a click.
        watch = subprocess.run([BINARY, "--watch"], env=self.session.env(WAYLAND_DISPLAY=self.session.display),
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        self.assertEqual(watch.returncode, NEEDS_USER_STATUS)
        self.assertEqual(watch.stdout, "")
        self.assertIn("log out and log in", watch.stderr)

    def test_2_after_login_switches_are_recorded_as_on_x11(self):
        self.session.stop_shell()
        self.session.start_shell()
        self.assertEqual(self.session.extension_state(UUID), 1.0)
        self.open_app("org.kestrelbay.Alpha", "Alpha one", "Alpha two")
        self.open_app("beta-tool", "Beta")
        self.open_app("org.kestrelbay.Gamma", "Gamma")
        # With Kestrelbay not running, the extension tells nobody anything.
        self.__class__.ears = Ears(self.session)
        self.session.activate("Beta")
        self.session.activate("Alpha one")
        self.assertEqual(self.ears.heard(), ([], []))
        # The tray and the save dialog of this instance, as the AppIndicator
        # extension and a portal give them; its windows go to an X server of
        # their own, which outlives the Shell's restarts as Xwayland would not.
        self.__class__.panel = self.session.session_bus().start_panel()
        self.__class__.kestrelbay = Kestrelbay(self.session, "xcb", DISPLAY=self.x_server.display,
                                               QT_QPA_PLATFORMTHEME="xdgdesktopportal")
        # The application in front at start is where monitoring starts from.
        self.expected.append("Kestrelbay: Monitoring started")
        self.expect([])
        # Its tray icon serves; the item would be in place before monitoring starts.
        self.assertFalse(self.session.eval(ITEM_SHOWN))
        # Names: the Shell's desktop-entry match, else the window's app id.
        self.switch("Beta", lines=["beta-tool"])
        self.switch("Alpha two", lines=["Alpha Editor"])
        # Another window of the same application is no activation; the next
        # line shows that nothing came in between.
        self.switch("Alpha one", lines=[])
        self.switch("Gamma", "Beta", "Alpha two", lines=["Gamma Viewer", "beta-tool *", "Alpha Editor *"])
        self.switch("Alpha one", "Gamma", "Alpha two", "Alpha one",
                    lines=["Gamma Viewer", "Alpha Editor *"])
        self.switch("Alpha two", "Alpha one", "Beta", lines=["beta-tool"])

    def test_2b_a_watch_beside_it_names_each_process(self):
        env = self.session.env(WAYLAND_DISPLAY=self.session.display)
        errors = os.path.join(self.session.root, "watch.err")
        with open(errors, "w") as stderr:
            watch = subprocess.Popen([BINARY, "--watch", "--json"], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=stderr, text=True)
        output = LineSource(watch.stdout)
        try:
            wait_for(lambda: "watching application switches (GNOME Shell)" in open(errors).read(), PATIENCE,
                     "the watch")
            self.switch("Alpha one", lines=["Alpha Editor"])
            self.switch("Beta", lines=["beta-tool"])
            objects = [json.loads(line) for line in lines_when(output, 2, "the watch's lines")]
            self.__class__.watch_names = set(bus_names_of(self.session, watch.pid))
        finally:
            watch.send_signal(signal.SIGINT)
            self.assertEqual(watch.wait(60), 0, open(errors).read())
            output.finish()
        alpha, beta = (client for client in self.clients if client.titles[0] in ("Alpha one", "Beta"))
        for seen, client, name, title in ((objects[0], alpha, "Alpha Editor", "Alpha one"),
                                          (objects[1], beta, "beta-tool", "Beta")):
            # mutter's pid, and what /proc says of it.
            self.assertEqual(seen["name"], name)
            self.assertEqual(seen["pid"], client.windows.process.pid)
            self.assertEqual(seen["executable"], os.path.realpath(CLIENT))
            self.assertEqual(seen["commandLine"], [CLIENT])
            self.assertEqual(seen["title"], title)
            self.assertFalse(seen["quickSwitch"])
        self.assertEqual(objects[0]["id"], "org.kestrelbay.Alpha")

    def test_2c_only_kestrelbay_hears_the_focus_and_only_a_watch_hears_titles(self):
        tray = set(bus_names_of(self.session, self.kestrelbay.process.pid))
        bystander, before = self.ears.heard()
        self.switch("Gamma", lines=["Gamma Viewer"])
        self.switch("Alpha two", lines=["Alpha Editor"])
        bystander, reports = self.ears.heard()
        self.assertEqual(bystander, [])
        pid = {title: client.windows.process.pid for client in self.clients for title in client.titles}
        # The watch of the case before had the windows' titles and pids; the
        # tray has the applications alone, and the watch, gone, hears no more.
        to_watch = [arguments for destination, arguments in before if destination in self.watch_names]
        self.assertIn(["org.kestrelbay.Alpha.desktop", "Alpha Editor", "org.kestrelbay.Alpha", "", "Alpha one",
                       pid["Alpha one"]], to_watch)
        self.assertLessEqual({destination for destination, _ in before}, tray | self.watch_names)
        since = reports[len(before):]
        self.assertLessEqual({destination for destination, _ in since}, tray)
        for name, app_id in (("Gamma Viewer", "org.kestrelbay.Gamma"), ("Alpha Editor", "org.kestrelbay.Alpha")):
            self.assertIn([app_id + ".desktop", name, app_id, "", "", 0], [arguments for _, arguments in since])
        for destination, arguments in before + since:
            if destination in tray:
                self.assertEqual(arguments[4:], ["", 0])

    def test_2d_a_program_in_a_flatpak_sandbox_may_not_subscribe(self):
        # The same call from the same bubblewrap sandbox, with and without
        # the /.flatpak-info that Flatpak puts at the root it gives an app.
        bus = self.session.session_bus().folder
        subscribe = ["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                     "/com/kestrelbay/Kestrelbay/FocusWatch", "--method", FOCUS_WATCH + ".Subscribe", "true"]

        def from_sandbox(flatpak):
            sandbox = ["bwrap", "--ro-bind", "/usr", "/usr", "--symlink", "usr/lib", "/lib", "--symlink",
                       "usr/lib64", "/lib64", "--symlink", "usr/bin", "/bin", "--proc", "/proc", "--dev", "/dev",
                       "--bind", bus, bus]
            info, writer = os.pipe()
            os.write(writer, b"[Application]\nname=org.example.Sandboxed\n")
            os.close(writer)
            try:
                if flatpak:
                    sandbox += ["--ro-bind-data", str(info), "/.flatpak-info"]
                return subprocess.run(sandbox + subscribe, env=self.session.env(), pass_fds=(info,),
                                      capture_output=True, text=True, timeout=60)
            finally:
                os.close(info)
        outside = from_sandbox(flatpak=False)
        self.assertEqual(outside.returncode, 0, outside.stderr)
        self.assertIn(self.session.focused_title(), outside.stdout)
        inside = from_sandbox(flatpak=True)
        self.assertNotEqual(inside.returncode, 0, inside.stdout)
        self.assertIn("AccessDenied", inside.stderr)
        self.assertIn("sandboxed", inside.stderr)

    def test_3_a_window_closed_while_active(self):
        self.switch("Gamma", lines=["Gamma Viewer"])
        gamma = self.clients.pop()
        time.sleep(PAST_QUICK_SWITCH)
        gamma.stop()
        # The Shell gives the focus to another window (or to none).
        wait_for(lambda: self.session.focused_title() != "Gamma", PATIENCE, "the focus to leave the closed window")
        following = self.session.focused_title()
        names = {"Alpha one": "Alpha Editor", "Alpha two": "Alpha Editor", "Beta": "beta-tool", None: None}
        self.expect([names[following]] if names[following] else [])
        self.switch("Beta" if following != "Beta" else "Alpha one",
                    lines=["beta-tool" if following != "Beta" else "Alpha Editor"])

    def test_4_a_forged_signal_is_ignored(self):
        focus_watch = ("--object-path", "/com/kestrelbay/Kestrelbay/FocusWatch", "--signal",
                       "com.kestrelbay.Kestrelbay.FocusWatch.FocusChanged",
                       "'forged.app.desktop'", "'Forged'", "'forged'", "''", "'Forged'", "uint32 0")
        kestrelbay_name = bus_name_of(self.session, self.kestrelbay.process.pid)
        # Broadcast, and sent to Kestrelbay alone, from another connection.
        self.session.gdbus("emit", "--session", *focus_watch)
        self.session.gdbus("emit", "--session", "--dest", kestrelbay_name, *focus_watch)
        # Both reached the bus before the Shell's own signal below, so a line
        # for them would come first.
        current = self.session.focused_title()
        self.switch("Alpha one" if current == "Beta" else "Beta",
                    lines=["Alpha Editor" if current == "Beta" else "beta-tool"])

    def test_5_the_shell_restarting_is_followed(self):
        # The application in front goes last, so that no other one comes to
        # the front (and is recorded) while the windows go.
        focused = self.session.focused_title()
        for client in sorted(self.clients, key=lambda client: focused in client.titles):
            client.stop()
            # Gone from the Shell too before the next goes: under load the
            # Shell could otherwise still hand the focus to a window of a
            # client already stopped, and Kestrelbay record it.
            wait_for(lambda: not set(client.titles) & set(self.session.window_titles()), PATIENCE,
                     "the windows %r to go" % (client.titles,))
        self.clients.clear()
        self.session.stop_shell()
        wait_for(lambda: "left the session bus" in self.kestrelbay.stderr(), PATIENCE, "the message about the Shell")
        self.session.start_shell()
        self.assertIsNone(self.kestrelbay.process.poll())
        # New windows take the focus as they open; each is one activation,
        # quick or not depending on how fast the Shell is. A window mapped is
        # not yet focused: GNOME Shell 50, under load, once focused the first one only
        # after the second, so the second opens once the first is in front.
        self.open_app("org.kestrelbay.Gamma", "Gamma again")
        lines_when(self.kestrelbay.output, len(self.expected) + 1, "the first new window's activation")
        self.open_app("delta-tool", "Delta")
        opened = ["Gamma Viewer", "delta-tool"]
        output = lines_when(self.kestrelbay.output, len(self.expected) + 2, "the new windows' activations")
        self.assertEqual(output[:len(self.expected)], self.expected)
        self.assertEqual([line.removeprefix("Kestrelbay: ").removesuffix(" *") for line in output[len(self.expected):]],
                         opened)
        self.expected.extend(output[len(self.expected):])
        self.switch("Gamma again", "Delta", lines=["Gamma Viewer", "delta-tool *"])

    def test_6_the_extension_turned_off_pauses_and_the_record_stays(self):
        self.session.call_shell("org.gnome.Shell.Extensions", "DisableExtension", UUID)
        wait_for(lambda: "was turned off" in self.kestrelbay.stderr(), PATIENCE, "the pause on standard error")
        self.assertIsNone(self.kestrelbay.process.poll(), "Kestrelbay ended instead of pausing")
        self.assertIn("gnome-extensions enable " + UUID, self.kestrelbay.stderr())
        self.assertEqual(self.kestrelbay.output.lines(), self.expected)
        # Every event so far is still there to export.
        exported = os.path.join(self.session.root, "while paused.csv")
        self.panel.export(exported)
        with open(exported, newline="", encoding="utf-8") as rows:
            names = [(row["App Name"] + (" *" if row["Quick Switch"] == "true" else "")) for row in csv.DictReader(rows)]
        self.assertEqual(["Kestrelbay: " + name for name in names], self.expected[1:])

        # On again: recording goes on by itself, from the window in front then.
        self.session.call_shell("org.gnome.Shell.Extensions", "EnableExtension", UUID)
        wait_for(lambda: "on again" in self.kestrelbay.stderr(), PATIENCE, "the resumption on standard error")
        self.assertEqual(self.kestrelbay.stderr().count("was turned off"), 1)
        self.switch("Gamma again", lines=["Gamma Viewer"])

    def test_7_the_extension_turned_off_is_left_off_at_the_next_start(self):
        self.session.call_shell("org.gnome.Shell.Extensions", "DisableExtension", UUID)
        wait_for(lambda: self.kestrelbay.stderr().count("was turned off") == 2, PATIENCE, "the pause on standard error")
        self.kestrelbay.stop()
        self.__class__.kestrelbay = None

        kestrelbay = Kestrelbay(self.session, "wayland")
        self.close_alert(kestrelbay)
        self.assertEqual(kestrelbay.wait_exit(), NEEDS_USER_STATUS)
        self.assertEqual(kestrelbay.output.lines(), [])
        self.assertIn("turned off", kestrelbay.stderr())
        self.assertIn("gnome-extensions enable " + UUID, kestrelbay.stderr())
        # The user's choice stands.
        self.assertEqual(self.session.shell_setting("enabled-extensions"), "@as []")
        self.assertEqual(self.session.shell_setting("disabled-extensions"), "['%s']" % UUID)
        self.assertEqual(self.session.extension_state(UUID), 2.0)

    # --- without a tray: our item in the top bar ------------------------------

    def rows_when(self, kestrelbay, what, launch_at_login=False):
        """Waits until the item shows the menu with the count of what
        Kestrelbay has recorded by then; a failure shows what it showed."""
        expected = lambda: item_rows(len(kestrelbay.output.lines()) - 1, launch_at_login)  # noqa: E731
        try:
            wait_for(lambda: self.session.eval(ITEM_ROWS) == expected(), PATIENCE, what)
        except TimeoutError:
            self.assertEqual(self.session.eval(ITEM_ROWS), expected(), what + "; Kestrelbay said: " + kestrelbay.stderr())

    def row_when(self, index, expected):
        """Waits until entry `index` of the item shows `expected`."""
        try:
            wait_for(lambda: (self.session.eval(ITEM_ROWS) or [None] * 12)[index] == expected, PATIENCE,
                     "entry %d to show %r" % (index, expected))
        except TimeoutError:
            self.assertEqual(self.session.eval(ITEM_ROWS)[index], expected)

    def click(self, text):
        """Picks an entry of the item's menu as a click does."""
        self.session.eval("%s.menu._getMenuItems().find(i => i.label && i.label.text === %s).activate(null); true"
                          % (ITEM, json.dumps(text)))

    def kestrelbay_windows(self):
        return self.session.eval("global.display.list_all_windows().filter(w => w.get_wm_class() ==="
                                 " 'com.kestrelbay.Kestrelbay').map(w => w.get_title())")

    def start_without_tray(self):
        if self.session.extension_state(UUID) != 1.0:
            self.session.call_shell("org.gnome.Shell.Extensions", "EnableExtension", UUID)
            wait_for(lambda: self.session.extension_state(UUID) == 1.0, PATIENCE, "the extension to be on")
        kestrelbay = Kestrelbay(self.session, "wayland")
        lines_when(kestrelbay.output, 1, "Monitoring started")
        return kestrelbay

    def bus_owner(self, name):
        reply = self.session.gdbus("call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                   "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetNameOwner", name)
        return reply.split("'")[1]

    def assert_item_drawn_like_the_shells_own(self):
        """Our button on the screen, beside the Shell's own status button: the
        binoculars in the panel's text colour, about as much of them lit as
        of the Shell's own icons, and as crisp."""
        try:
            wait_for(lambda: self.session.eval(ICON_DRAWN), PATIENCE, "the item's icon to be loaded and shown")
            loaded = True
        except TimeoutError:
            loaded = False  # the screenshots below say what is on the screen
        folder = os.environ.get("KESTRELBAY_TEST_SCREENSHOTS") or self.session.root
        counts = {}
        for name, button in (("kestrelbay", ITEM), ("shell", SHELLS_OWN)):
            area = self.session.eval(AREA % button)
            self.assertEqual(area[1], 0, "%s: on the top bar" % name)
            self.assertGreater(area[2] * area[3], 0, "%s: allocated" % name)
            path = self.session.screenshot_area(area, os.path.join(folder, "panel-button-%s.png" % name))
            counts[name] = drawn_pixels(path)
        (ours, ours_full, brightest), (theirs, theirs_full, _) = counts["kestrelbay"], counts["shell"]
        said = ("our item: %d pixels drawn (%d fully lit), the Shell's own status button: %d (%d); screenshots in %s"
                % (len(ours), len(ours_full), len(theirs), len(theirs_full), folder))
        print("\nGNOME Shell %d: %s" % (self.session.shell_major(), said), file=sys.stderr)
        if not loaded:
            with open(self.session.shell_log.name, errors="replace") as log:
                lines = log.read().splitlines()
            complaints = [line for index, line in enumerate(lines) if "pixbuf" in line or
                          (index > 0 and "pixbuf" in lines[index - 1])]
            self.fail("St never loaded the icon; %s; the Shell said: %s" % (said, "\n".join(complaints) or "nothing"))
        self.assertGreater(len(theirs), 0, said)
        # The binoculars fill about half their 16 px square, lenses open; the
        # Shell's own button holds one to three icons.
        self.assertGreaterEqual(len(ours), len(theirs) / 4, said)
        self.assertLessEqual(len(ours), len(theirs) * 2, said)
        # In the panel's text colour: its fully covered pixels are that colour.
        colour = self.session.eval(ICON_COLOUR)
        for channel, wanted in zip(brightest, colour):
            self.assertLessEqual(abs(channel - wanted), 16, "brightest pixel %r, text colour %r; %s"
                                 % (brightest, colour, said))
        # Crisp, not smeared: as large a share of its pixels fully lit as the Shell's own has.
        self.assertGreaterEqual(len(ours_full) / len(ours), len(theirs_full) / len(theirs) - 0.2, said)

    def test_8_without_a_tray_the_item_carries_the_menu(self):
        # No StatusNotifier host from here on, and no XEmbed tray: Qt's tray icon has nowhere to go.
        stop_process(self.panel.process)
        monitor = LineSource.run(["dbus-monitor", "--session",
                                  "type='signal',interface='com.kestrelbay.Kestrelbay.StatusItem'",
                                  "type='method_return'"], self.session.env())
        kestrelbay = self.start_without_tray()
        self.__class__.kestrelbay = kestrelbay
        self.rows_when(kestrelbay, "the item with the menu")
        self.assertNotIn("no system tray", kestrelbay.stderr())
        self.assertEqual(self.kestrelbay_windows(), [], "the item serves; no window was needed")
        # The symbolic binoculars, from the copy Kestrelbay installed for the user.
        icon = self.session.eval(ITEM + ".first_child.gicon.get_file().get_path()")
        self.assertEqual(icon, os.path.join(self.user_copy(), "kestrelbay-symbolic.svg"))
        self.assertEqual(self.session.eval(ITEM + ".accessible_name"), "Kestrelbay")
        self.assert_item_drawn_like_the_shells_own()

        # Only the Shell may read the menu or click in it, and only Kestrelbay may ask for an item.
        kestrelbay_name = bus_name_of(self.session, kestrelbay.process.pid)
        for method, arguments in (("GetMenu", ()), ("ActivateEntry", ("uint32 12",))):
            with self.assertRaisesRegex(RuntimeError, "AccessDenied"):
                self.session.gdbus("call", "--session", "--dest", kestrelbay_name, "--object-path",
                                   "/com/kestrelbay/Kestrelbay/StatusItem", "--method",
                                   "com.kestrelbay.Kestrelbay.StatusItem." + method, *arguments)
        with self.assertRaisesRegex(RuntimeError, "AccessDenied"):
            self.session.gdbus("call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                               "/com/kestrelbay/Kestrelbay/StatusItemHost", "--method",
                               "com.kestrelbay.Kestrelbay.StatusItemHost.ShowItem")

        # The count follows the record at the next rebuild.
        time.sleep(PAST_QUICK_SWITCH)
        self.session.activate("Delta" if self.session.focused_title() != "Delta" else "Gamma again")
        lines_when(kestrelbay.output, 2, "the switch")
        self.rows_when(kestrelbay, "the count after a switch")

        # A click runs the command: the events window opens.
        self.click("Show Events & Stats")
        wait_for(lambda: "Kestrelbay - Focus Monitor" in self.kestrelbay_windows(), PATIENCE, "the events window")
        # Launch at Login writes the autostart entry and checks the entry.
        autostart = os.path.join(self.session.dirs["config"], AUTOSTART_ENTRY)
        self.click("Launch at Login")
        wait_for(lambda: os.path.exists(autostart), PATIENCE, "the autostart entry")
        self.row_when(9, ["Launch at Login", True, True])

        # An open menu keeps what it shows, and catches up as it closes: the
        # user takes the entry away behind Kestrelbay's back meanwhile.
        self.session.eval(ITEM + ".menu.open(false); true")
        shown = self.session.eval(ITEM_ROWS)
        shell = self.bus_owner("org.gnome.Shell")
        monitor.lines()
        os.unlink(autostart)
        # The rebuild's MenuChanged, to the Shell alone, and the menu the Shell reads then.
        _, changed = monitor.wait_for(lambda line: "member=MenuChanged" in line, PATIENCE)
        self.assertIsNotNone(changed, "a MenuChanged after the entry went")
        self.assertIn("destination=" + shell, changed[1])
        _, answered = monitor.wait_for(lambda line: line.startswith("method return") and
                                       ("sender=" + kestrelbay_name) in line and ("destination=" + shell) in line,
                                       PATIENCE)
        self.assertIsNotNone(answered, "the Shell read the changed menu")
        self.assertTrue(self.session.eval(ITEM + ".menu.isOpen"))
        self.assertEqual(self.session.eval(ITEM_ROWS), shown)
        self.session.eval(ITEM + ".menu.close(false); true")
        self.row_when(9, ["Launch at Login", True, False])
        for line in monitor.lines():
            if "member=MenuChanged" in line:
                self.assertIn("destination=" + shell, line, "MenuChanged goes to the Shell alone")
        monitor.stop()
        # Clicked again, it writes the entry again.
        self.click("Launch at Login")
        wait_for(lambda: os.path.exists(autostart), PATIENCE, "the autostart entry again")
        self.row_when(9, ["Launch at Login", True, True])

        # Quit ends Kestrelbay cleanly, and the item goes with it.
        self.click("Quit Kestrelbay")
        self.assertEqual(kestrelbay.wait_exit(), 0, kestrelbay.stderr())
        self.__class__.kestrelbay = None
        wait_for(lambda: not self.session.eval(ITEM_SHOWN), PATIENCE, "the item to go")

    def test_9_the_item_follows_the_extension_and_goes_when_kestrelbay_dies(self):
        kestrelbay = self.start_without_tray()
        self.__class__.kestrelbay = kestrelbay
        self.rows_when(kestrelbay, "the item", launch_at_login=True)
        # Turned off: the item goes with the extension, and Kestrelbay's window takes over.
        self.session.call_shell("org.gnome.Shell.Extensions", "DisableExtension", UUID)
        self.assertFalse(self.session.eval(ITEM_SHOWN))
        wait_for(lambda: "top bar is gone" in kestrelbay.stderr(), PATIENCE, "Kestrelbay to hear of it")
        wait_for(lambda: "Kestrelbay - Focus Monitor" in self.kestrelbay_windows(), PATIENCE, "the events window")
        # On again: the item is back (recording too, from the window in front then).
        self.session.call_shell("org.gnome.Shell.Extensions", "EnableExtension", UUID)
        self.rows_when(kestrelbay, "the item back", launch_at_login=True)
        # Killed, Kestrelbay cannot say goodbye: its bus name going is enough.
        kestrelbay.process.kill()
        kestrelbay.wait_exit()
        self.__class__.kestrelbay = None
        wait_for(lambda: not self.session.eval(ITEM_SHOWN), PATIENCE, "the item to go")


if __name__ == "__main__":
    BINARY, CLIENT = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
