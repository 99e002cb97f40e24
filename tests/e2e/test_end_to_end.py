"""End-to-end: the real binary on a private desktop, driven from outside.

Usage: test_end_to_end.py <kestrelbay binary> <demo_window binary>
"""

import calendar
import collections
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
from kestrelbay_session import APP_ID, KestrelbaySession, recorded  # noqa: E402
from waiting import within  # noqa: E402

BINARY = DEMO_WINDOW = None
TIME = r"\d{1,2}:\d{2}:\d{2}\u202f[AP]M"
CSV_STAMP = re.compile(r"^(\d{1,2})/(\d{1,2})/(\d{2}), (\d{1,2}):(\d{2}):(\d{2})\u202f([AP])M$")
BUNDLES = {"Editor": "org.example.Editor", "Browser": "org.example.Browser", "Mail": "org.example.Mail"}


def csv_stamp_seconds(text):
    month, day, year, hour, minute, second, half = CSV_STAMP.match(text).groups()
    hour = int(hour) % 12 + (12 if half == "P" else 0)
    return calendar.timegm((2000 + int(year), int(month), int(day), hour, int(minute), int(second)))


def parse_csv(text):
    lines = text.split("\n")
    assert lines[-1] == "", "the file must end with a line feed"
    rows = []
    for line in lines[1:-1]:
        match = re.fullmatch(r'"([^"]*)","((?:[^"]|"")*)","((?:[^"]|"")*)",(true|false)', line)
        assert match, f"malformed row {line!r}"
        stamp, name, bundle, quick = match.groups()
        rows.append((stamp, name.replace('""', '"'), bundle.replace('""', '"'), quick == "true"))
    return lines[0], rows


class EndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.started = time.time()
        cls.session = KestrelbaySession(BINARY, DEMO_WINDOW).start()
        cls.env = cls.session.desktop.env()

    @classmethod
    def tearDownClass(cls):
        errors = cls.session.stderr_text()
        if errors:
            print("\n--- Kestrelbay's standard error ---\n" + errors, file=sys.stderr)
        cls.session.stop()

    def test_1_switches_are_recorded_with_names_and_quick_marks(self):
        s = self.session
        s.open_demo_app("org.example.Editor", "3b6ea5", 60, 80)
        s.open_demo_app("org.example.Browser", "a53b3b", 200, 160)
        s.open_demo_app("org.example.Mail", "3ba55a", 340, 240)
        # The gaps are the scenario: what is a quick switch and what is not.
        for step in [(2.5, "Editor"), (2.5, "Browser"), (0.3, "Mail"), (2.5, "Editor"), (0.4, "Browser"),
                     (2.5, "Editor")]:
            time.sleep(step[0])
            s.activate("org.example." + step[1])
        expected = [("Editor", False), ("Browser", False), ("Mail", True), ("Editor", False), ("Browser", True),
                    ("Editor", False)]
        tail = s.recorded_when(lambda events: events[-6:] == expected)[-6:]
        self.assertEqual(tail, expected)

    def test_2_export_through_the_menu_and_save_dialog(self):
        s = self.session
        expected = recorded(s.output.lines())
        target = os.path.join(self.env["HOME"], "exported events.csv")
        alert = s.export_through_menu(target)
        s.key("Escape")  # closes the success alert with its "Close" button
        s.desktop.wait_for(lambda: s.closed(alert), 10, "the success alert to close on Escape")
        with open(target, encoding="utf-8", newline="") as f:
            header, rows = parse_csv(f.read())
        self.assertEqual(header, "Timestamp,App Name,Bundle ID,Quick Switch")
        self.assertEqual([(name, quick) for _, name, _, quick in rows], expected)
        for stamp, name, bundle, _ in rows:
            self.assertGreaterEqual(csv_stamp_seconds(stamp), int(self.started) - 1)
            self.assertLessEqual(csv_stamp_seconds(stamp), time.time() + 1)
            if name in BUNDLES:
                self.assertEqual(bundle, BUNDLES[name])
        stamps = [csv_stamp_seconds(r[0]) for r in rows]
        self.assertEqual(stamps, sorted(stamps), "rows come oldest first")

    def test_3_events_window_shows_the_report(self):
        s = self.session
        s.choose("Show Events & Stats")
        window = s.window_named("Kestrelbay - Focus Monitor")
        seen = {}

        def report_of_every_event():
            # The window refreshes once a second; its own activation is one of the events.
            s.desktop.xdotool("mousemove", "--window", window, "200", "150", "click", "1")
            s.key("ctrl+a", "ctrl+c")
            seen["text"] = s.desktop.run(["xclip", "-o", "-selection", "clipboard"], check=False).stdout
            seen["events"] = recorded(s.output.lines())
            return seen["text"].startswith(f"STATISTICS\nTotal Events: {len(seen['events'])} ")

        within(report_of_every_event, 15, interval=0.3)
        self.assert_report(seen["text"], seen["events"])

    def assert_report(self, text, events):
        counts = collections.Counter(name for name, _ in events)
        head, _, listing = text.partition("\n" + "\u2500" * 60 + "\n")
        match = re.fullmatch(r"STATISTICS\nTotal Events: (\d+)  \u2022  Top Apps: (.*)\n"
                             r"Note: Events are not saved to disk \u2014 export before quitting\.\n\n"
                             r"FOCUS EVENTS  \(\* = quick switch under 2s\)", head)
        self.assertIsNotNone(match, head)
        self.assertEqual(int(match.group(1)), len(events))
        top = [(n, int(c)) for n, c in re.findall(r"([^,]+?) \((\d+)\)(?:, |$)", match.group(2))]
        self.assertEqual([c for _, c in top], sorted(counts.values(), reverse=True)[:3])
        for name, count in top:
            self.assertEqual(counts[name], count, name)
        expected = "\n".join(f"[T] {name}{' *' if quick else ''}\n   \u2514\u2500 {{bundle}}"
                             for name, quick in reversed(events))
        shown = re.sub(r"\[" + TIME + r"\]", "[T]", listing)
        shown = re.sub(r"(\u2514\u2500 ).*", r"\1{bundle}", shown)
        self.assertEqual(shown, expected)

    def test_4_launch_at_login_adds_and_removes_the_autostart_entry(self):
        s = self.session
        entry = os.path.join(self.env["XDG_CONFIG_HOME"], "autostart", APP_ID + ".desktop")
        s.choose("Launch at Login")
        s.desktop.wait_for(lambda: os.path.exists(entry), 10, "the autostart entry")
        subprocess.run(["desktop-file-validate", entry], check=True)
        s.choose("Launch at Login")
        s.desktop.wait_for(lambda: not os.path.exists(entry), 10, "the autostart entry to go")

    def test_5_quit_ends_the_process_cleanly(self):
        s = self.session
        s.choose("Quit Kestrelbay")
        self.assertEqual(s.process.wait(30), 0)


if __name__ == "__main__":
    BINARY, DEMO_WINDOW = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"])
