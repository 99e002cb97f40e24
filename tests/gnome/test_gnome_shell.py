"""The real binary on a headless GNOME Shell (43 on Debian 12, 48 on Debian 13)
with native Wayland windows.

Usage: test_gnome_shell.py <kestrelbay binary> <wayland_test_client binary>

One private session runs through the cases in order, with three Shell
starts in all: the first start with nothing installed, the login after it
(the Shell restarted with the extension enabled), and a Shell restart while
Kestrelbay runs."""

import json
import os
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gnome_shell_session import GnomeShellSession, stop_process, wait_for  # noqa: E402

BINARY = CLIENT = None
UUID = "kestrelbay@kestrelbay.com"
NEEDS_USER_STATUS = 3
# Longer than the quick-switch threshold (2 s): the switch after such a pause
# is, by definition, no quick switch. It orders events; it waits for nothing.
PAST_QUICK_SWITCH = 2.1

DESKTOP_ENTRIES = {
    "org.kestrelbay.Alpha": "Alpha Editor",
    "org.kestrelbay.Gamma": "Gamma Viewer",
}


class LineReader:
    """Collects a child's output lines as they come."""

    def __init__(self, stream):
        self.lines = []
        self._stream = stream
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for line in stream:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def snapshot(self):
        with self._lock:
            return list(self.lines)

    def wait_for_count(self, count, what):
        return wait_for(lambda: len(self.snapshot()) >= count and self.snapshot(), what)

    def wait_for_line(self, line):
        return wait_for(lambda: line in self.snapshot(), repr(line))

    def finish(self):
        self._thread.join(30)
        self._stream.close()


class Client:
    """One wayland_test_client process: the windows of one application."""

    def __init__(self, session, app_id, *titles):
        self.process = subprocess.Popen([CLIENT], env=session.env(WAYLAND_DISPLAY=session.display),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.output = LineReader(self.process.stdout)
        self.titles = titles
        for index, title in enumerate(titles):
            self.command("open w%d %s %s" % (index, app_id, title))
            self.output.wait_for_line("mapped w%d" % index)

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def stop(self):
        self.process.stdin.close()
        stop_process(self.process)
        self.output.finish()


class Kestrelbay:
    def __init__(self, session, platform):
        env = session.env(WAYLAND_DISPLAY=session.display, QT_QPA_PLATFORM=platform)
        self.stderr_path = os.path.join(session.root, "kestrelbay-%d.err" % time.monotonic_ns())
        self.stderr_file = open(self.stderr_path, "w")
        self.process = subprocess.Popen([BINARY], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=self.stderr_file, text=True)
        self.output = LineReader(self.process.stdout)

    def stderr(self):
        with open(self.stderr_path) as errors:
            return errors.read()

    def wait_exit(self):
        status = self.process.wait(120)
        self.output.finish()
        self.stderr_file.close()
        return status

    def stop(self):
        stop_process(self.process)
        self.output.finish()
        self.stderr_file.close()


def bus_name_of(session, pid):
    """The unique bus name of the session-bus connection made by process pid."""
    def lookup():
        names = session.gdbus("call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                              "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames")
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
                return name
        return None
    return wait_for(lookup, "the bus name of process %d" % pid)


class GnomeShellSessions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = GnomeShellSession().start_buses()
        cls.session.write_shell_settings()
        applications = os.path.join(cls.session.dirs["data"], "applications")
        os.makedirs(applications)
        for app_id, name in DESKTOP_ENTRIES.items():
            with open(os.path.join(applications, app_id + ".desktop"), "w") as entry:
                entry.write("[Desktop Entry]\nType=Application\nName=%s\nExec=true\n" % name)
        cls.clients = []
        cls.kestrelbay = None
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
        cls.session.stop()

    # --- helpers -----------------------------------------------------------

    def open_app(self, app_id, *titles):
        client = Client(self.session, app_id, *titles)
        self.clients.append(client)
        return client

    def close_alert(self, kestrelbay):
        """Waits for Kestrelbay's alert on the Shell and closes it as a user
        would, again until Kestrelbay ends: a window asked to close before
        its client is ready for that stays open."""
        windows = "global.display.list_all_windows().filter(w => w.get_wm_class() === 'com.kestrelbay.Kestrelbay')"
        wait_for(lambda: kestrelbay.process.poll() is not None or self.session.eval(windows + ".length"),
                 "the alert")
        self.assertIsNone(kestrelbay.process.poll(), "Kestrelbay exited before it showed the alert")
        self.assertEqual(self.session.eval(windows + ".map(w => w.get_title())"), ["Kestrelbay"])

        def closed():
            if kestrelbay.process.poll() is not None:
                return True
            self.session.eval(windows + ".forEach(w => w.delete(global.get_current_time())); true")
            return False
        wait_for(closed, "Kestrelbay to end after its alert", interval=0.5)

    def switch(self, *titles, lines):
        """Activates windows in one Eval, after a pause that keeps the first
        switch from being quick, and checks Kestrelbay's whole output."""
        time.sleep(PAST_QUICK_SWITCH)
        self.session.activate(*titles)
        self.expect(lines)

    def expect(self, lines):
        self.expected.extend("Kestrelbay: " + line for line in lines)
        output = self.kestrelbay.output.wait_for_count(len(self.expected), "the lines %r" % lines)
        self.assertEqual(output, self.expected)

    def user_copy(self):
        return os.path.join(self.session.dirs["data"], "gnome-shell", "extensions", UUID)

    # --- the cases, in order -------------------------------------------------

    def test_1_first_start_installs_enables_and_records_nothing(self):
        kestrelbay = Kestrelbay(self.session, "wayland")
        self.close_alert(kestrelbay)
        self.assertEqual(kestrelbay.wait_exit(), NEEDS_USER_STATUS)
        self.assertEqual(kestrelbay.output.snapshot(), [], "nothing may be recorded, not even 'Monitoring started'")
        errors = kestrelbay.stderr()
        self.assertIn("log out and log in", errors)
        self.assertIn("AppIndicator", errors)
        # The format this Shell loads: legacy before 45, ES modules from 45 on.
        legacy = self.session.shell_major() < 45
        with open(os.path.join(self.user_copy(), "metadata.json")) as metadata:
            self.assertEqual(json.load(metadata)["shell-version"],
                             ["43", "44"] if legacy else ["45", "46", "47", "48", "49"])
        with open(os.path.join(self.user_copy(), "extension.js")) as code:
            self.assertIn("function init()" if legacy else "export default class", code.read())
        self.assertEqual(self.session.shell_setting("enabled-extensions"), "['%s']" % UUID)
        # The running Shell cannot load it: that is why the login is needed.
        self.assertIsNone(self.session.extension_state(UUID))

    def test_2_after_login_switches_are_recorded_as_on_x11(self):
        self.session.stop_shell()
        self.session.start_shell()
        self.assertEqual(self.session.extension_state(UUID), 1.0)
        self.open_app("org.kestrelbay.Alpha", "Alpha one", "Alpha two")
        self.open_app("beta-tool", "Beta")
        self.open_app("org.kestrelbay.Gamma", "Gamma")
        self.session.activate("Alpha one")
        self.__class__.kestrelbay = Kestrelbay(self.session, "offscreen")
        # The application in front at start is where monitoring starts from.
        self.expected.append("Kestrelbay: Monitoring started")
        self.expect([])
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

    def test_3_a_window_closed_while_active(self):
        self.switch("Gamma", lines=["Gamma Viewer"])
        gamma = self.clients.pop()
        time.sleep(PAST_QUICK_SWITCH)
        gamma.stop()
        # The Shell gives the focus to another window (or to none).
        wait_for(lambda: self.session.focused_title() != "Gamma", "the focus to leave the closed window")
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
        self.clients.clear()
        self.session.stop_shell()
        wait_for(lambda: "left the session bus" in self.kestrelbay.stderr(), "the message about the Shell")
        self.session.start_shell()
        self.assertIsNone(self.kestrelbay.process.poll())
        # New windows take the focus as they open; each is one activation,
        # quick or not depending on how fast the Shell is.
        self.open_app("org.kestrelbay.Gamma", "Gamma again")
        self.open_app("delta-tool", "Delta")
        opened = ["Gamma Viewer", "delta-tool"]
        output = self.kestrelbay.output.wait_for_count(len(self.expected) + 2, "the new windows' activations")
        self.assertEqual(output[:len(self.expected)], self.expected)
        self.assertEqual([line.removeprefix("Kestrelbay: ").removesuffix(" *") for line in output[len(self.expected):]],
                         opened)
        self.expected.extend(output[len(self.expected):])
        self.switch("Gamma again", "Delta", lines=["Gamma Viewer", "delta-tool *"])

    def test_6_the_extension_turned_off_pauses_and_the_record_stays(self):
        self.session.call_shell("org.gnome.Shell.Extensions", "DisableExtension", UUID)
        wait_for(lambda: "was turned off" in self.kestrelbay.stderr(), "the pause on standard error")
        self.assertIsNone(self.kestrelbay.process.poll(), "Kestrelbay ended instead of pausing")
        self.assertIn("gnome-extensions enable " + UUID, self.kestrelbay.stderr())
        self.assertEqual(self.kestrelbay.output.snapshot(), self.expected)

        # On again: recording goes on by itself, from the window in front then.
        self.session.call_shell("org.gnome.Shell.Extensions", "EnableExtension", UUID)
        wait_for(lambda: "on again" in self.kestrelbay.stderr(), "the resumption on standard error")
        self.assertEqual(self.kestrelbay.stderr().count("was turned off"), 1)
        self.switch("Gamma again", lines=["Gamma Viewer"])

    def test_7_the_extension_turned_off_is_left_off_at_the_next_start(self):
        self.session.call_shell("org.gnome.Shell.Extensions", "DisableExtension", UUID)
        wait_for(lambda: self.kestrelbay.stderr().count("was turned off") == 2, "the pause on standard error")
        self.kestrelbay.stop()
        self.__class__.kestrelbay = None

        kestrelbay = Kestrelbay(self.session, "wayland")
        self.close_alert(kestrelbay)
        self.assertEqual(kestrelbay.wait_exit(), NEEDS_USER_STATUS)
        self.assertEqual(kestrelbay.output.snapshot(), [])
        self.assertIn("turned off", kestrelbay.stderr())
        self.assertIn("gnome-extensions enable " + UUID, kestrelbay.stderr())
        # The user's choice stands.
        self.assertEqual(self.session.shell_setting("enabled-extensions"), "@as []")
        self.assertEqual(self.session.shell_setting("disabled-extensions"), "['%s']" % UUID)
        self.assertEqual(self.session.extension_state(UUID), 2.0)

if __name__ == "__main__":
    BINARY, CLIENT = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
