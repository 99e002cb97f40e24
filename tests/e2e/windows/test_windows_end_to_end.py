"""End to end on Windows: the real kestrelbay.exe under Wine, on a private
X desktop in a Wine prefix of its own, driven as a user would: switches made
by the window manager and by a program stealing the focus, the tray menu
read back from the real menu and each of its commands, a second start, the
watch.

Usage: test_windows_end_to_end.py BUILD_DIR [unittest arguments: a class to run]
"""

import csv
import io
import json
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "lib"))
from kestrelbay_session import recorded  # noqa: E402
from waiting import wait_for, within  # noqa: E402
from wine_desktop import ProbeError, WineDesktop, watching_unsupported  # noqa: E402

BUILD_DIR = None
# Every case watches Kestrelbay record switches or waits on its windows coming to the front.
WHY_NOT = watching_unsupported()
PATIENCE = 30
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"

# (program, window title, display name): the FileDescription, else the
# ProductName, else the executable's own name.
REGEDIT = ("regedit", "Registry Editor", "Wine Registry Editor")
NOTEPAD = ("notepad", "Untitled - Notepad", "notepad")
ALPHA = ("alpha_writer.exe", "Alpha Window", "Alpha Writer")
BETA = ("beta_suite.exe", "Beta Window", "Beta Suite")

SEPARATORS = {2, 6, 8, 10}
MENU = ["Kestrelbay - Focus Monitor", None, "", "Show Events && Stats\tCtrl+E", "Test Focus Detection\tCtrl+T",
        "Export Events to CSV\tCtrl+X", "", "About Kestrelbay", "", "Launch at Login", "", "Quit Kestrelbay\tCtrl+Q"]
SHOW, TEST, EXPORT, ABOUT, LOGIN, QUIT = 3, 4, 5, 7, 9, 11
COUNT = re.compile(r"Monitoring Active \u2022 (\d+) events")
CSV_STAMP = re.compile(r"\d{1,2}/\d{1,2}/\d{2,4}\D+\d{1,2}:\d{2}:\d{2}")
TEST_ENTRY_BUTTON = "OK \u2014 Got it!"
FILE_NAME_BOX = 1152  # the shell's save dialog's file name (edt1)


def lines_of(text):
    return text.replace("\r\n", "\n").rstrip("\n").split("\n")


class KestrelbayOnWine(unittest.TestCase):
    """One desktop, prefix and Kestrelbay for the cases of a class, which run in order."""
    tray = False  # without an XEmbed tray, Wine's explorer shows the icon in a window of its own

    @classmethod
    def setUpClass(cls):
        cls.desktop = WineDesktop(BUILD_DIR, tray=cls.tray).start()
        try:
            cls.kestrelbay = cls.desktop.spawn("kestrelbay.exe")
            cls.output = cls.desktop.lines(cls.kestrelbay)
            if cls.output.wait_for(lambda line: line.rstrip("\r") == "Kestrelbay: Monitoring started",
                                   PATIENCE)[1] is None:
                raise AssertionError(f"Kestrelbay did not start monitoring; it printed {cls.output.history}")
            cls.pid = wait_for(cls.owner_pid, PATIENCE, "Kestrelbay's owner window")
        except BaseException:
            cls.desktop.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    @classmethod
    def owner_pid(cls):
        try:
            return cls.desktop.probe()("owner")[0]["pid"]
        except ProbeError:
            return None

    def printed(self):
        """The switches printed so far, as (name, quick)."""
        return recorded(line.rstrip("\r") for line in self.output.lines())

    def printed_when(self, done, timeout=PATIENCE):
        """printed(), once `done` holds for it (or at the timeout, for the caller's assertion to show)."""
        end = time.monotonic() + timeout
        while not done(self.printed()) and time.monotonic() < end:
            self.output.wait_for(lambda line: True, max(0.0, end - time.monotonic()))
        return self.printed()

    def open_app(self, app, title=None):
        """Starts a program in the prefix; once its window has the foreground, the process."""
        program, title = app[0], title or app[1]
        if program.endswith(".exe"):
            process = self.desktop.spawn(program, "--title", title, stdin=subprocess.PIPE)
            self.assertEqual(process.stdout.readline().strip(), "shown")
        else:
            process = self.desktop.spawn(program, stdout=subprocess.DEVNULL)
        self.desktop.wait_foreground(title=title)
        return process

    # -- the tray menu and what it opens -------------------------------------------
    def read_menu(self):
        entries = self.desktop.probe()("open-menu")
        self.desktop.probe()("close-menu")
        return entries

    def choose(self, index):
        entries = self.desktop.probe()("open-menu")
        self.assertEqual(entries[index]["text"], MENU[index], "not the menu expected")
        self.desktop.probe()(f"choose {index}")

    def find_dialog(self, button_text):
        """(title, controls) of Kestrelbay's visible dialog with a button titled so, or None."""
        for window in self.desktop.windows("#32770"):
            if window["pid"] != self.pid:
                continue
            try:
                controls = self.desktop.probe()("children #32770 " + window["title"])
            except ProbeError:  # gone meanwhile
                continue
            if any(c["text"] == button_text for c in controls):
                return window["title"], controls
        return None

    def dialog(self, button_text):
        return wait_for(lambda: self.find_dialog(button_text), PATIENCE, f"a dialog with a button {button_text!r}")

    def press(self, button_text):
        """Clicks that button of the dialog that has it, once the dialog is there; its controls."""
        title, controls = self.dialog(button_text)
        button = next(c for c in controls if c["text"] == button_text)
        self.assertGreaterEqual(button["id"], 1000, "an alert's own buttons have ids from 1000 on")
        self.desktop.probe()(f"click #32770 {button['id']} {title}")
        wait_for(lambda: self.find_dialog(button_text) is None, PATIENCE, "the dialog to close")
        return controls

    def type_into(self, title, box, text):
        """Types `text` into the dialog's box that has the keyboard, as a user would, and sees it arrive."""
        self.desktop.focus(title)
        self.desktop.keys("ctrl+a")
        self.desktop.type_text(text)

        def typed():
            return next(c["text"] for c in self.desktop.probe()("children #32770 " + title) if c["id"] == box)
        wait_for(lambda: typed() == text, PATIENCE, f"{text!r} in the box")

    def show_events(self):
        self.choose(SHOW)
        self.desktop.window("KestrelbayEventsWindow", "Kestrelbay - Focus Monitor")

    def report(self):
        controls = self.desktop.probe()("children KestrelbayEventsWindow")
        return lines_of(next(c["text"] for c in controls if c["id"] == 100))


@unittest.skipIf(WHY_NOT, WHY_NOT or "")
class Switches(KestrelbayOnWine):
    def test_1_switches_by_the_window_manager_are_named_from_version_resources(self):
        for app in (REGEDIT, NOTEPAD, ALPHA, BETA):
            self.open_app(app)
        # The gaps are the scenario: what is a quick switch (under 2 s, to another name) and what is not.
        steps = [(2.5, REGEDIT, False), (2.5, NOTEPAD, False), (0.3, REGEDIT, True), (2.5, ALPHA, False),
                 (0.4, BETA, True), (2.5, NOTEPAD, False)]
        for gap, app, _ in steps:
            time.sleep(gap)
            self.desktop.activate(app[1])
        expected = [(app[2], quick) for _, app, quick in steps]
        self.assertEqual(self.printed_when(lambda events: events[-6:] == expected)[-6:], expected)
        self.assertEqual(self.output.history[0].rstrip("\r"), "Kestrelbay: Monitoring started")

    def test_2_a_steal_in_one_burst_is_caught_and_marked_quick(self):
        # Windows of their own: the first case's are still there.
        self.open_app(ALPHA, "Victim")
        thief = self.open_app(BETA, "Thief")
        self.desktop.activate("Victim")
        self.desktop.wait_foreground(title="Victim")
        expected = []
        for milliseconds in (0, 1, 10):
            time.sleep(2.5)  # so that the thief's own switch is no quick one
            thief.stdin.write(f"steal {milliseconds}\n")
            thief.stdin.flush()
            self.assertEqual(thief.stdout.readline().strip(), "stolen")
            expected += [(BETA[2], False), (ALPHA[2], True)]
        self.assertEqual(self.printed_when(lambda events: events[-6:] == expected)[-6:], expected)


@unittest.skipIf(WHY_NOT, WHY_NOT or "")
class TrayMenu(KestrelbayOnWine):
    tray = True

    def test_1_the_menu_has_its_twelve_entries(self):
        entries = self.read_menu()
        self.assertEqual([e["index"] for e in entries], list(range(12)))
        for entry, title in zip(entries, MENU):
            i = entry["index"]
            with self.subTest(entry=i):
                self.assertEqual(entry["separator"], i in SEPARATORS)
                if i not in SEPARATORS:
                    self.assertEqual(entry["id"], 1000 + i)
                    self.assertEqual(entry["grayed"], i in (0, 1), "only the heading and the count are disabled")
                    self.assertEqual(entry["checked"], False, "a fresh prefix has no Run value")
                    if title is not None:
                        self.assertEqual(entry["text"], title)
        self.assertRegex(entries[1]["text"], COUNT)

    def test_2_the_count_line_follows_the_events(self):
        before = int(COUNT.fullmatch(self.read_menu()[1]["text"])[1])
        self.choose(TEST)
        controls = self.press(TEST_ENTRY_BUTTON)
        self.assertIn("Test Entry Added", [c["text"] for c in controls])

        # Refreshed every few seconds, never while the menu is open: read until it has caught up.
        def caught_up():
            return int(COUNT.fullmatch(self.read_menu()[1]["text"])[1]) > before
        wait_for(caught_up, PATIENCE, "the count to include the test entry")


    def test_3_a_right_click_on_the_docked_icon_opens_the_menu(self):
        x, y = wait_for(self.desktop.docked_icon, PATIENCE, "the icon to dock in the tray")

        # A click that comes while Kestrelbay is still returning from the menu
        # closed a moment ago is one on an open menu, and ignored: clicked again.
        def menu_opened():
            self.desktop.x11.xdotool("mousemove", str(x), str(y), "click", "3")
            return within(lambda: any(w["pid"] == self.pid for w in self.desktop.windows("#32768")), 2)
        wait_for(menu_opened, PATIENCE, "a right click to open the menu")
        entries = self.desktop.probe()("read-menu")
        self.desktop.probe()("close-menu")
        self.assertEqual([e["text"] for e in entries][SHOW:], MENU[SHOW:])


@unittest.skipIf(WHY_NOT, WHY_NOT or "")
class MenuCommands(KestrelbayOnWine):
    def test_1_show_events_opens_the_events_window_in_front(self):
        self.show_events()
        self.desktop.wait_foreground("KestrelbayEventsWindow")
        report = wait_for(lambda: self.report()[0] == "STATISTICS" and self.report(), PATIENCE, "the report")
        self.assertTrue(report[1].startswith("Total Events: "), report)
        buttons = {c["id"]: c["text"] for c in self.desktop.probe()("children KestrelbayEventsWindow")}
        self.assertEqual((buttons.get(101), buttons.get(102), buttons.get(103)),
                         ("\U0001F9EA Test Focus Steal", "\U0001F5D1 Clear Events", "\U0001F4E4 Export CSV"))

    def test_2_test_focus_detection_adds_an_entry_after_its_alert(self):
        self.choose(TEST)
        self.press(TEST_ENTRY_BUTTON)
        self.show_events()
        wait_for(lambda: any("TEST \u2014 Manual test entry" in line for line in self.report()), PATIENCE,
                 "the test entry in the report")

    def test_3_the_steal_test_window_comes_and_goes(self):
        self.show_events()
        self.desktop.probe()("click KestrelbayEventsWindow 101")
        self.desktop.window("KestrelbayStealTest", "Focus Steal Test")
        wait_for(lambda: self.desktop.gone("KestrelbayStealTest"), PATIENCE, "the steal test window to close")

    def test_4_clear_then_export_writes_what_was_printed(self):
        self.show_events()
        self.desktop.probe()("click KestrelbayEventsWindow 102")
        wait_for(lambda: "No events recorded yet." in self.report(), PATIENCE, "the report to be empty")
        cleared = len(self.printed())
        self.open_app(ALPHA)
        self.open_app(BETA)
        time.sleep(0.5)  # a quick switch among the rows
        self.desktop.activate(ALPHA[1])
        switches = self.printed_when(lambda events: events[cleared:][-1:] == [(ALPHA[2], True)])[cleared:]

        target = os.path.join(self.desktop.x11.home, "exported events.csv")
        self.choose(EXPORT)
        self.type_into("Export Focus Events", FILE_NAME_BOX, self.desktop.windows_path(target))
        self.desktop.keys("Return")
        wait_for(lambda: os.path.exists(target), PATIENCE, "the exported file")
        _, controls = self.dialog("Open File")
        texts = [c["text"] for c in controls]
        self.assertIn("Export Successful", texts)
        self.assertTrue(any(self.desktop.windows_path(target) in t for t in texts), texts)

        with open(target, encoding="utf-8", newline="") as f:
            text = f.read()
        self.assertTrue(text.endswith("\n") and "\r" not in text, "rows end with a line feed alone")
        rows = list(csv.reader(io.StringIO(text)))
        self.assertEqual(rows[0], ["Timestamp", "App Name", "Bundle ID", "Quick Switch"])
        self.assertEqual([(name, quick == "true") for _, name, _, quick in rows[1:]], switches)
        for stamp, name, bundle, _ in rows[1:]:
            self.assertRegex(stamp, CSV_STAMP)
            program = {ALPHA[2]: ALPHA[0], BETA[2]: BETA[0]}[name]
            self.assertTrue(bundle.lower().endswith("\\" + program), bundle)

        # Open File hands the file to the program .csv is associated with: notepad, in this prefix.
        # (Wine's ShellExecute does not look in HKCU's classes: the prefix's own HKCR it is.)
        self.assertEqual(self.desktop.run("reg", "add", r"HKCR\.csv", "/ve", "/d", "txtfile", "/f")[0], 0)
        self.press("Open File")
        self.desktop.window(title="exported events.csv - Notepad")

    def test_5_launch_at_login_goes_on_and_off_in_the_registry(self):
        exe = self.desktop.windows_path(self.desktop.program("kestrelbay.exe"))
        for on in (True, False):
            self.choose(LOGIN)
            wait_for(lambda: (self.desktop.registry_value(RUN_KEY, "Kestrelbay") is not None) == on, PATIENCE,
                     "the Run value to follow the menu")
            if on:
                self.assertEqual(self.desktop.registry_value(RUN_KEY, "Kestrelbay").lower(), f'"{exe}"'.lower())
            self.assertEqual(self.read_menu()[LOGIN]["checked"], on)

    def test_6_about_shows_its_window(self):
        self.choose(ABOUT)
        self.desktop.window("KestrelbayAbout", "About Kestrelbay")
        texts = [c["text"] for c in self.desktop.probe()("children KestrelbayAbout")]
        self.assertIn("Kestrelbay", texts)
        self.assertTrue(any(t.startswith("Version ") for t in texts), texts)
        self.desktop.probe()("click KestrelbayAbout 1")  # IDOK, its Close button
        wait_for(lambda: self.desktop.gone("KestrelbayAbout"), PATIENCE, "the About window to hide")

    def test_7_a_second_start_brings_the_events_window_forward(self):
        self.open_app(ALPHA)
        status, out = self.desktop.run("kestrelbay.exe")
        self.assertEqual(status, 0)
        self.assertIn("Kestrelbay is already running; its events window was brought to the front.", lines_of(out))
        self.desktop.wait_foreground("KestrelbayEventsWindow")

    def test_8_quit_ends_kestrelbay_with_status_0(self):
        self.choose(QUIT)
        self.assertEqual(self.kestrelbay.wait(PATIENCE), 0)


@unittest.skipIf(WHY_NOT, WHY_NOT or "")
class Watch(unittest.TestCase):
    def test_json_lines_name_the_process_and_window(self):
        desktop = WineDesktop(BUILD_DIR).start()
        try:
            output = desktop.lines(desktop.spawn("kestrelbay.exe", "--watch", "--json"))
            for program, title, _ in (BETA, ALPHA):
                app = desktop.spawn(program, "--title", title, stdin=subprocess.PIPE)
                self.assertEqual(app.stdout.readline().strip(), "shown")
            pid = desktop.window("KestrelbayTestApp", ALPHA[1])["pid"]

            # The watch may still be starting when the windows come: switch until it reports one.
            def reported():
                desktop.activate(BETA[1])
                desktop.activate(ALPHA[1])
                return output.wait_for(lambda line: line.startswith("{") and json.loads(line).get("pid") == pid,
                                       2)[1]
            found = within(reported, PATIENCE)
            self.assertIsNotNone(found, f"no line for pid {pid}; seen: {output.history}")
            event = json.loads(found[1])
            self.assertTrue(event["executable"].lower().endswith("\\" + ALPHA[0]), event)
            self.assertEqual(event["commandLine"][1:], ["--title", ALPHA[1]])
            self.assertEqual(event["title"], ALPHA[1])
            self.assertEqual(event["name"], ALPHA[2])
        finally:
            desktop.stop()


if __name__ == "__main__":
    BUILD_DIR = os.path.abspath(sys.argv.pop(1))
    unittest.main()
