"""What scripts/run starts for each kind of session: Kestrelbay in any
graphical one, X11 or Wayland, and the demo only where there is none."""

import os
import subprocess
import unittest

SESSION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib", "session.sh")
UNSET = None


def choice(wayland_display, display):
    env = {key: value for key, value in os.environ.items() if key not in ("WAYLAND_DISPLAY", "DISPLAY")}
    for name, value in (("WAYLAND_DISPLAY", wayland_display), ("DISPLAY", display)):
        if value is not UNSET:
            env[name] = value
    result = subprocess.run(["bash", "-c", '. "$1" && run_choice', "run_choice", SESSION],
                            env=env, capture_output=True, text=True, check=True)
    return result.stdout.strip()


class RunChoice(unittest.TestCase):
    def test_each_session(self):
        for wayland_display, display, expected in (
                (UNSET, UNSET, "demo"),
                (UNSET, ":0", "kestrelbay"),  # X11
                ("wayland-0", UNSET, "kestrelbay"),  # Wayland without Xwayland
                ("wayland-0", ":1", "kestrelbay"),  # Wayland with Xwayland
                ("", UNSET, "demo"),  # set to nothing is no display
                ("", "", "demo"),
                ("", ":0", "kestrelbay"),
                ("wayland-1", "", "kestrelbay")):
            with self.subTest(WAYLAND_DISPLAY=wayland_display, DISPLAY=display):
                self.assertEqual(choice(wayland_display, display), expected)


if __name__ == "__main__":
    unittest.main()
