"""The real binary on a headless GNOME Shell, its windows native Wayland ones,
with another application's window in front: the window the user asks for,
through the tray (as the AppIndicator extension gives one) or by starting
Kestrelbay again, comes to the front. Kestrelbay's own output shows it: its
window becoming active is a switch to "Kestrelbay", a name it knows itself, as
when it runs from its build folder with no desktop entry for the Shell to match.

Usage: test_gnome_raise.py <kestrelbay binary> <wayland_test_client binary>"""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "lib"))
from gnome_shell_session import PATIENCE  # noqa: E402
from test_gnome_extension_versions import ShellPerCase  # noqa: E402
from test_gnome_shell import UUID, Client  # noqa: E402
from waiting import wait_for  # noqa: E402

BINARY = None
BROUGHT_FORWARD = "Kestrelbay is already running; its events window was brought to the front.\n"


class RaiseOnGnome(ShellPerCase, unittest.TestCase):
    session_name = "gnome-raise"

    def setUp(self):
        super().setUp()
        # Our extension, as after the login that follows Kestrelbay's first start.
        self.copy_enabled_before_the_shell_starts()
        # Else the Shell would match our window to it, whatever Kestrelbay knows.
        env = self.session.env()
        for folder in [env["XDG_DATA_HOME"]] + env["XDG_DATA_DIRS"].split(":"):
            self.assertFalse(os.path.exists(os.path.join(folder, "applications", "com.kestrelbay.Kestrelbay.desktop")),
                             folder)
        self.session.start_shell()
        self.assertEqual(self.session.extension_state(UUID), 1.0)

    def next_switch(self, kestrelbay, seen, name):
        """Waits for Kestrelbay's next line and checks that it is a switch to name."""
        lines = wait_for(lambda: len(kestrelbay.output.lines()) > seen and kestrelbay.output.lines(), PATIENCE,
                         "a switch to " + name)
        self.assertEqual(lines[seen].removesuffix(" *"), "Kestrelbay: " + name, kestrelbay.stderr())
        return seen + 1

    def second_start(self):
        # In the sanitizer build: what Qt's Wayland platform leaves at exit is
        # suppressed by a frame only a full unwind reaches (tests/lsan.supp).
        env = self.session.env(WAYLAND_DISPLAY=self.session.display, QT_QPA_PLATFORM="wayland",
                               ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0")
        started = subprocess.run([BINARY], env=env,
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        self.assertEqual(started.returncode, 0, started.stderr)
        self.assertEqual(started.stdout, BROUGHT_FORWARD, started.stderr)

    def test_the_window_asked_for_comes_to_the_front(self):
        self.clients.append(Client(self.session, "alpha-tool", "Alpha"))
        self.session.activate("Alpha")
        panel = self.session.session_bus().start_panel()
        kestrelbay = self.start("wayland")
        wait_for(lambda: kestrelbay.output.lines(), PATIENCE, "monitoring to start")
        self.assertEqual(kestrelbay.output.lines()[0], "Kestrelbay: Monitoring started", kestrelbay.stderr())
        seen = 1
        asks = [("Show Events & Stats", lambda: panel.click("Show Events & Stats")),
                ("About Kestrelbay", lambda: panel.click("About Kestrelbay")),
                ("a second start", self.second_start)]
        # Each first as a new window (the second start finds the events window
        # open), then open behind Alpha.
        for label, ask in asks:
            for round in ("first", "behind another window"):
                with self.subTest(label, round=round):
                    ask()
                    seen = self.next_switch(kestrelbay, seen, "Kestrelbay")
                    self.assertEqual(self.session.activate("Alpha"), "Alpha")
                    seen = self.next_switch(kestrelbay, seen, "alpha-tool")


if __name__ == "__main__":
    BINARY, client = sys.argv[1], sys.argv[2]
    import test_gnome_extension_versions
    import test_gnome_shell
    test_gnome_shell.CLIENT = client
    test_gnome_extension_versions.BINARY = BINARY
    unittest.main(argv=sys.argv[:1], verbosity=2)
