"""The real binary on a headless GNOME Shell that its extension was not made
for: a Shell newer than any version the extension lists, a copy of the
extension that the Shell refuses, and a copy an older Kestrelbay installed. Each case has a private session of its own.

Usage: test_gnome_extension_versions.py <kestrelbay binary> <wayland_test_client binary>"""

import json
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "lib"))
from gnome_shell_session import PATIENCE, GnomeShellSession  # noqa: E402
from test_gnome_shell import (DECLINED_STATUS, NEEDS_USER_STATUS, SHELL_REFUSES_STATUS, UUID, Client,  # noqa: E402
                              Kestrelbay, ShellCases, lines_when)
from waiting import wait_for  # noqa: E402

BINARY = None
ERROR_STATE = 3.0


def extension_source(binary, legacy):
    """Where a built binary takes the extension from: share/ beside its bin/,
    the format its build chose in GNOME's system folder and the other in ours."""
    share = os.path.join(os.path.dirname(binary), "..", "share")
    entry_point = "function init(" if legacy else "export default class"
    for folder in (os.path.join(share, "gnome-shell", "extensions", UUID),
                   os.path.join(share, "kestrelbay", "gnome-shell", "legacy" if legacy else "esm", UUID)):
        if os.path.isfile(os.path.join(folder, "metadata.json")):
            with open(os.path.join(folder, "extension.js")) as code:
                if entry_point in code.read():
                    return folder
    raise AssertionError("no %s extension beside the binary in %s" % ("legacy" if legacy else "ES module", share))


class ShellPerCase(ShellCases):
    """Cases that each have a private session of their own, and stop every
    Kestrelbay and client they started."""

    session_name = "gnome"

    def setUp(self):
        self.session = GnomeShellSession(self.session_name).start_buses()
        self.clients, self.running = [], []

    def tearDown(self):
        for kestrelbay in self.running:
            kestrelbay.stop()
        for client in self.clients:
            client.stop()
        self.session.stop()

    def start(self, platform, binary=None):
        kestrelbay = Kestrelbay(self.session, platform, binary or BINARY)
        self.running.append(kestrelbay)
        return kestrelbay

    def copy_enabled_before_the_shell_starts(self):
        """Our extension in the user's folder, in the format this GNOME loads,
        and listed as enabled; the Shell is not running."""
        self.session.write_shell_settings(**{"enabled-extensions": "['%s']" % UUID})
        self.session.start_shell()
        major = self.session.shell_major()
        self.session.stop_shell()
        shutil.copytree(extension_source(BINARY, legacy=major < 45), self.user_copy())


class ExtensionVersions(ShellPerCase, unittest.TestCase):
    def test_a_gnome_newer_than_any_listed_needs_one_login(self):
        self.session.write_shell_settings()
        self.session.start_shell()
        major = self.session.shell_major()
        # An install of this build whose extension lists only the GNOME before this one.
        tree = os.path.join(self.session.root, "install")
        os.makedirs(os.path.join(tree, "bin"))
        binary = shutil.copy2(BINARY, os.path.join(tree, "bin", "kestrelbay"))
        for legacy in (False, True):
            source = extension_source(BINARY, legacy)
            copy = os.path.join(tree, os.path.relpath(source, os.path.join(os.path.dirname(BINARY), "..")))
            shutil.copytree(source, copy)
            with open(os.path.join(copy, "metadata.json")) as f:
                metadata = json.load(f)
            metadata["shell-version"] = [str(major - 1)]
            with open(os.path.join(copy, "metadata.json"), "w") as f:
                json.dump(metadata, f)

        first = self.start("wayland", binary)
        self.install_through_alert(first)
        self.close_alert(first)
        self.assertEqual(first.wait_exit(), NEEDS_USER_STATUS)
        errors = first.stderr()
        self.assertIn("log out and log in", errors)
        self.assertEqual(errors.count("is newer than the GNOME versions"), 1, errors)
        with open(os.path.join(self.user_copy(), "metadata.json")) as f:
            self.assertEqual(json.load(f)["shell-version"], [str(major - 1), str(major)])

        # The login: the copy made for this GNOME loads, and Kestrelbay records.
        self.session.stop_shell()
        self.session.start_shell()
        self.assertEqual(self.session.extension_state(UUID), 1.0)
        self.clients.append(Client(self.session, "alpha-tool", "Alpha"))
        self.clients.append(Client(self.session, "beta-tool", "Beta"))
        self.session.activate("Alpha")
        second = self.start("offscreen", binary)
        # The Shell focuses a window as it maps it, which under load may come
        # after the activation above, so Beta may be in front already, and
        # recorded as soon as monitoring starts: Alpha, then Beta, is a switch
        # to Beta either way.
        self.assertEqual(lines_when(second.output, 1, "monitoring to start")[0], "Kestrelbay: Monitoring started")
        self.session.activate("Alpha")
        self.session.activate("Beta")

        def names():
            return [line.removesuffix(" *") for line in second.output.lines()[1:]]
        wait_for(lambda: names() and names()[-1] == "Kestrelbay: beta-tool", PATIENCE, "the switch to Beta")
        self.assertLessEqual(set(names()), {"Kestrelbay: alpha-tool", "Kestrelbay: beta-tool"}, names())
        self.assertNotIn("is newer than", second.stderr())

    def test_a_packaged_copy_is_turned_on_only_after_a_yes(self):
        # The copy a package put in a system data folder, in the format this GNOME loads.
        self.session.write_shell_settings()
        self.session.start_shell()
        major = self.session.shell_major()
        self.session.stop_shell()
        system = os.path.join(self.session.root, "system")
        shutil.copytree(extension_source(BINARY, legacy=major < 45),
                        os.path.join(system, "gnome-shell", "extensions", UUID))
        self.session.system_data.append(system)
        self.session.start_shell()
        loaded = self.session.extension_state(UUID)
        self.assertIn(loaded, (2.0, 6.0), "loaded, not turned on")

        cancelled = self.start("wayland")
        self.close_alert(cancelled)
        self.assertEqual(cancelled.wait_exit(), DECLINED_STATUS, cancelled.stderr())
        self.assertIn("gnome-extensions enable " + UUID, cancelled.stderr())
        self.assertEqual(self.session.shell_setting("enabled-extensions"), "@as []")
        self.assertEqual(self.session.extension_state(UUID), loaded)
        self.assertFalse(os.path.lexists(self.user_copy()))

        turned_on = self.start("wayland")
        self.say_yes(turned_on, lambda: turned_on.output.lines(), "monitoring to start")
        # Recording from then on: its own events window, opened for want of a tray, may be the first switch.
        self.assertEqual(turned_on.output.lines()[0], "Kestrelbay: Monitoring started")
        self.assertEqual(self.session.extension_state(UUID), 1.0)
        self.assertEqual(self.session.shell_setting("enabled-extensions"), "['%s']" % UUID)
        self.assertFalse(os.path.lexists(self.user_copy()))

    def test_a_copy_the_shell_refuses_ends_with_its_error_and_no_login(self):
        # A copy made for this GNOME that fails as it loads.
        self.copy_enabled_before_the_shell_starts()
        broken = 'throw new Error("broken on purpose");\n'
        with open(os.path.join(self.user_copy(), "extension.js"), "w") as f:
            f.write(broken)
        self.session.start_shell()
        wait_for(lambda: self.session.extension_state(UUID) == ERROR_STATE, PATIENCE, "the extension's error")
        info = self.session.call_shell("org.gnome.Shell.Extensions", "GetExtensionInfo", UUID)
        reported = re.search(r"'error': <'([^']*)'>", info)
        self.assertTrue(reported and "broken on purpose" in reported.group(1), info)

        kestrelbay = self.start("wayland")
        self.close_alert(kestrelbay)
        status = kestrelbay.wait_exit()
        errors = kestrelbay.stderr()
        self.assertEqual(status, SHELL_REFUSES_STATUS, errors + "\n" + info)
        self.assertIn("(ERROR)", errors)
        self.assertIn(reported.group(1), errors)
        self.assertNotIn("log out and log in", errors)
        self.assertEqual(kestrelbay.output.lines(), [])
        # The copy stays as it was: installing it again would only loop.
        with open(os.path.join(self.user_copy(), "extension.js")) as f:
            self.assertEqual(f.read(), broken)

    def test_an_older_kestrelbays_copy_is_replaced_only_after_a_yes(self):
        # The copy an earlier Kestrelbay installed and GNOME runs: its metadata
        # says nothing of what it offers.
        self.copy_enabled_before_the_shell_starts()
        metadata_path = os.path.join(self.user_copy(), "metadata.json")
        with open(metadata_path) as f:
            metadata = json.load(f)
        ours = metadata.pop("kestrelbay-interface")
        with open(metadata_path, "w") as f:
            json.dump(metadata, f)
        with open(metadata_path) as f:
            older = f.read()
        self.session.start_shell()
        self.assertEqual(self.session.extension_state(UUID), 1.0)

        cancelled = self.start("wayland")
        self.close_alert(cancelled)
        self.assertEqual(cancelled.wait_exit(), DECLINED_STATUS, cancelled.stderr())
        self.assertIn("choose Update", cancelled.stderr())
        self.assertEqual(cancelled.output.lines(), [])
        # A watch with nobody at its terminal says what it would have asked.
        watch = subprocess.run([BINARY, "--watch"], env=self.session.env(WAYLAND_DISPLAY=self.session.display),
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        self.assertEqual((watch.returncode, watch.stdout), (DECLINED_STATUS, ""), watch.stderr)
        self.assertIn("Update Kestrelbay's GNOME Shell extension?", watch.stderr)
        self.assertIn("comes from an older Kestrelbay", watch.stderr)
        with open(metadata_path) as f:
            self.assertEqual(f.read(), older)

        updated = self.start("wayland")
        self.say_yes(updated, lambda: "log out and log in" in updated.stderr(), "the copy replaced")
        self.close_alert(updated)
        self.assertEqual(updated.wait_exit(), NEEDS_USER_STATUS, updated.stderr())
        self.assertEqual(updated.output.lines(), [])
        with open(metadata_path) as f:
            self.assertEqual(json.load(f)["kestrelbay-interface"], ours)
        self.assertEqual(self.session.shell_setting("enabled-extensions"), "['%s']" % UUID)

        # The login loads the new copy, and Kestrelbay records without asking again.
        self.session.stop_shell()
        self.session.start_shell()
        recording = self.start("offscreen")
        self.assertEqual(lines_when(recording.output, 1, "monitoring to start"), ["Kestrelbay: Monitoring started"])

if __name__ == "__main__":
    BINARY, client = sys.argv[1], sys.argv[2]
    import test_gnome_shell
    test_gnome_shell.CLIENT = client
    unittest.main(argv=sys.argv[:1], verbosity=2)
