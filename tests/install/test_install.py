"""The installed tree and the Debian package.

Usage: test_install.py <build folder>
"""

import glob
import json
import os
import subprocess
import sys
import tempfile
import unittest

BUILD = None
APP_ID = "com.kestrelbay.Kestrelbay"
EXTENSION_UUID = "kestrelbay@kestrelbay.com"
# Where each GNOME Shell extension format goes, under share/, and the Shell
# versions it is for: GNOME finds the first as a system extension; Kestrelbay
# installs the second per user on GNOME 43 and 44.
EXTENSION_FORMATS = {
    "gnome-shell/extensions/" + EXTENSION_UUID: (["45", "46", "47", "48", "49", "50", "51"], "export default class"),
    "kestrelbay/gnome-shell/legacy/" + EXTENSION_UUID: (["43", "44"], "function init("),
}
PNG_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


# cmake --install and cpack both rewrite the build folder's install manifest,
# which a user's own install relies on for uninstalling: keep it as it was.
_saved_manifest = None


def setUpModule():
    global _saved_manifest
    manifest = os.path.join(BUILD, "install_manifest.txt")
    if os.path.exists(manifest):
        with open(manifest, "rb") as file:
            _saved_manifest = file.read()


def tearDownModule():
    manifest = os.path.join(BUILD, "install_manifest.txt")
    if _saved_manifest is None:
        if os.path.exists(manifest):
            os.remove(manifest)
        return
    with open(manifest, "wb") as file:
        file.write(_saved_manifest)


def run(*argv, **kwargs):
    return subprocess.run(argv, check=True, capture_output=True, text=True, **kwargs)


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="kestrelbay-install-")
        cls.root = cls.tmp.name
        run("cmake", "--install", BUILD, "--prefix", "/usr", env=dict(os.environ, DESTDIR=cls.root))
        cls.share = os.path.join(cls.root, "usr/share")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_binary_answers_version_and_help(self):
        binary = os.path.join(self.root, "usr/bin/kestrelbay")
        self.assertTrue(os.access(binary, os.X_OK))
        self.assertRegex(run(binary, "--version").stdout, r"^Kestrelbay \d+\.\d+\.\d+\n$")
        self.assertIn("--version", run(binary, "--help").stdout)

    def test_desktop_entry_is_valid(self):
        entry = os.path.join(self.share, "applications", APP_ID + ".desktop")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.strip(), "", "no warnings or hints")

    def test_metainfo_is_valid(self):
        metainfo = os.path.join(self.share, "metainfo", APP_ID + ".metainfo.xml")
        result = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_icons_in_the_hicolor_theme(self):
        icons = os.path.join(self.share, "icons/hicolor")
        self.assertTrue(os.path.isfile(os.path.join(icons, "scalable/apps", APP_ID + ".svg")))
        for size in PNG_SIZES:
            png = os.path.join(icons, f"{size}x{size}/apps", APP_ID + ".png")
            described = run("file", png).stdout
            self.assertIn(f"PNG image data, {size} x {size}", described)

    def test_both_gnome_shell_extension_formats(self):
        for folder, (versions, entry_point) in EXTENSION_FORMATS.items():
            with open(os.path.join(self.share, folder, "metadata.json")) as file:
                metadata = json.load(file)
            self.assertEqual((metadata["uuid"], metadata["shell-version"]), (EXTENSION_UUID, versions))
            with open(os.path.join(self.share, folder, "extension.js")) as file:
                self.assertIn(entry_point, file.read())


class DebianPackage(unittest.TestCase):
    def test_package_installs_with_dpkg_and_its_binary_starts(self):
        with tempfile.TemporaryDirectory(prefix="kestrelbay-deb-") as tmp:
            run("cpack", "-G", "DEB", "-B", tmp, "--config", os.path.join(BUILD, "CPackConfig.cmake"))
            packages = glob.glob(os.path.join(tmp, "kestrelbay_*.deb"))
            self.assertEqual(len(packages), 1, os.listdir(tmp))
            fields = run("dpkg-deb", "--field", packages[0], "Package", "Depends").stdout
            self.assertIn("Package: kestrelbay", fields)
            self.assertIn("libqt6widgets6", fields)
            # The platform plugins, which no linked library names.
            for plugin in ("qt6-qpa-plugins", "qt6-wayland"):
                self.assertRegex(fields, r"Depends:.*\b%s\b" % plugin)
            contents = run("dpkg-deb", "--contents", packages[0]).stdout
            for folder in EXTENSION_FORMATS:
                for name in ("extension.js", "metadata.json", "kestrelbay-symbolic.svg"):
                    self.assertIn("./usr/share/%s/%s\n" % (folder, name), contents)
            # A private dpkg database, so the test never changes this machine's packages.
            root = os.path.join(tmp, "root")
            admin = os.path.join(root, "var/lib/dpkg")
            for sub in ["info", "updates", "triggers"]:
                os.makedirs(os.path.join(admin, sub))
            open(os.path.join(admin, "status"), "w").close()
            run("dpkg", "--root", root, "--force-depends", "--force-not-root", "--force-script-chrootless",
                "--no-triggers", "-i", packages[0])
            status = run("dpkg", "--root", root, "-s", "kestrelbay").stdout
            self.assertIn("Status: install ok installed", status)
            binary = os.path.join(root, "usr/bin/kestrelbay")
            self.assertRegex(run(binary, "--version").stdout, r"^Kestrelbay ")
            # Without a display it starts, says what it needs, and ends with status 2.
            started = subprocess.run([binary], capture_output=True, text=True,
                                     env=dict(os.environ, DISPLAY=""), timeout=30)
            self.assertEqual(started.returncode, 2)
            self.assertIn("DISPLAY", started.stderr)


if __name__ == "__main__":
    BUILD = sys.argv[1]
    unittest.main(argv=[sys.argv[0], "-v"])
