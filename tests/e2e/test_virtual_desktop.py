"""The private desktop of the end-to-end tests and the demo stops what it has
already started when its setup fails part-way, so no Xvfb or window manager
outlives a failed test."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib"))
from virtual_desktop import VirtualDesktop  # noqa: E402


class RecordingDesktop(VirtualDesktop):
    """Keeps what the desktop had started when it was told to stop."""

    def __init__(self, tray_command):
        super().__init__(width=320, height=240)
        self.tray_command = tray_command
        self.stopped = []
        self.stopped_home = None

    def tray_host(self):
        return "broken"

    @property
    def TRAY_HOSTS(self):
        return {"broken": (self.tray_command, "broken-tray")}

    def stop(self):
        if self.processes:
            self.stopped = list(self.processes)
            self.stopped_home = self.home
        super().stop()


class HalfStartedDesktop(unittest.TestCase):
    CASES = [
        # (label, tray host command, error the setup ends with)
        ("tray host missing", ["/nonexistent/tray-host"], OSError),
        ("tray host never takes the tray", ["sleep", "60"], TimeoutError),
    ]

    def test_a_failed_setup_leaves_nothing_running(self):
        for label, command, error in self.CASES:
            with self.subTest(label):
                desktop = RecordingDesktop(command)
                # Should the desktop not stop itself, the test still does.
                self.addCleanup(desktop.stop)
                with self.assertRaises(error):
                    desktop.start()
                # Xvfb and openbox at least, and the tray host where it ran.
                self.assertGreaterEqual(len(desktop.stopped), 2)
                for process in desktop.stopped:
                    self.assertIsNotNone(process.poll(), "still running: %s" % process.args)
                self.assertEqual(desktop.processes, [])
                self.assertFalse(os.path.exists(desktop.stopped_home))


if __name__ == "__main__":
    unittest.main(verbosity=2)
