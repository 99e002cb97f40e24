"""The installed tree and the Debian package.

Usage: test_install.py <build folder>
"""

import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = None
APP_ID = "com.kestrelbay.Kestrelbay"
EXTENSION_UUID = "kestrelbay@kestrelbay.com"
# Each GNOME Shell extension format: the Shell versions it is for and its entry point.
FORMATS = {
    "esm": (["45", "46", "47", "48", "49", "50", "51"], "export default class"),
    "legacy": (["43", "44"], "function init("),
}
FORMAT_RULE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake",
                           "KestrelbayGnomeFormat.cmake")


def cache_value(name):
    with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
        for line in cache:
            key, _, value = line.rstrip("\n").partition("=")
            if key.split(":")[0] == name:
                return value
    raise AssertionError(name + " is not in the build's cache")


def extension_folders():
    """Where each format goes, under share/: the build's choice in GNOME's
    system folder, the other in ours, for Kestrelbay to copy for the user."""
    system = cache_value("KESTRELBAY_GNOME_SYSTEM_FORMAT_CHOSEN")
    return {("gnome-shell/extensions/" if format == system else "kestrelbay/gnome-shell/%s/" % format)
            + EXTENSION_UUID: FORMATS[format] for format in FORMATS}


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
        help_text = run(binary, "--help").stdout
        self.assertIn("--version", help_text)
        # The help names the documents where this install put them.
        self.assertIn(os.path.join(self.share, "doc/kestrelbay/README.md"), help_text)

    def test_documents_installed_with_their_links_whole(self):
        documents = os.path.join(self.share, "doc/kestrelbay")
        self.assertTrue(os.path.isfile(os.path.join(documents, "docs/watch.md")))
        checker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test_documents.py")
        result = subprocess.run([sys.executable, checker, "links", documents], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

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

    def test_each_svg_is_known_as_svg_by_its_content(self):
        """gdk-pixbuf, which draws icons for GTK and GNOME Shell, picks its
        loader by the file's first bytes (shared-mime-info's magic: <svg in
        the first 256), and draws nothing for a file that looks like plain
        XML there."""
        from gi.repository import Gio
        svgs = glob.glob(os.path.join(self.share, "**", "*.svg"), recursive=True)
        self.assertTrue(any(path.endswith("-symbolic.svg") for path in svgs), svgs)
        for path in svgs:
            with open(path, "rb") as file:
                kind, _ = Gio.content_type_guess(None, file.read())
            self.assertEqual(kind, "image/svg+xml", path)

    def test_both_gnome_shell_extension_formats(self):
        for folder, (versions, entry_point) in extension_folders().items():
            with open(os.path.join(self.share, folder, "metadata.json")) as file:
                metadata = json.load(file)
            self.assertEqual((metadata["uuid"], metadata["shell-version"]), (EXTENSION_UUID, versions))
            with open(os.path.join(self.share, folder, "extension.js")) as file:
                self.assertIn(entry_point, file.read())


class GnomeExtensionFormat(unittest.TestCase):
    def format_for(self, shell_version, debian_version):
        return run("cmake", "-DSHELL_VERSION=" + shell_version, "-DDEBIAN_VERSION=" + debian_version,
                   "-P", FORMAT_RULE).stdout.strip()

    def test_the_format_each_release_loads(self):
        for shell_version, debian_version, expected in (
                ("GNOME Shell 43.9\n", "12.8\n", "legacy"),
                ("GNOME Shell 44.1\n", "", "legacy"),
                ("GNOME Shell 45.0\n", "12.8\n", "esm"),  # the Shell installed is what counts
                ("GNOME Shell 48.7\n", "13.2\n", "esm"),
                ("", "12.8\n", "legacy"),
                ("", "13.2\n", "esm"),
                ("", "forky/sid\n", "esm"),
                ("", "", "esm")):
            self.assertEqual(self.format_for(shell_version, debian_version), expected,
                             (shell_version, debian_version))

    def test_this_build_chose_what_this_host_loads(self):
        chosen = cache_value("KESTRELBAY_GNOME_SYSTEM_FORMAT_CHOSEN")
        override = cache_value("KESTRELBAY_GNOME_SYSTEM_FORMAT")
        if override:
            self.assertEqual(chosen, override)
            return
        shell = subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True) \
            if shutil.which("gnome-shell") else None
        debian = open("/etc/debian_version").read() if os.path.exists("/etc/debian_version") else ""
        self.assertEqual(chosen, self.format_for(shell.stdout if shell else "", debian))
        if shell:
            major = int(shell.stdout.split()[2].split(".")[0])
            self.assertEqual(chosen, "legacy" if major < 45 else "esm", shell.stdout)


# The target scripts/run builds, after which `cmake --install` must work.
INSTALLABLE_TARGET = "kestrelbay_installable"


class InstallableTarget(unittest.TestCase):
    """Read from the build's own rules, without building anything: every file
    an install copies that the build makes is made by the target scripts/run
    builds."""

    def ninja(self, *args):
        return run(cache_value("CMAKE_MAKE_PROGRAM"), "-C", BUILD, "-t", *args).stdout

    def installed_sources(self):
        """The build-tree files the install rules copy, relative to the build."""
        build = os.path.realpath(BUILD)
        files = set()
        for script in glob.glob(os.path.join(BUILD, "**", "cmake_install.cmake"), recursive=True):
            with open(script) as file:
                for rule in re.findall(r"file\(INSTALL [^\n]* FILES ((?:\"[^\"]+\" ?)+)\)", file.read()):
                    for path in re.findall(r'"([^"]+)"', rule):
                        path = os.path.realpath(path)
                        if path.startswith(build + os.sep):
                            files.add(os.path.relpath(path, build))
        return files

    def closure(self, target):
        """Every node ninja builds or reads for the target, following order-only inputs too."""
        seen, todo = set(), [target]
        while todo:
            reply = self.ninja("query", *todo)
            todo = []
            reading = False
            for line in reply.splitlines():
                if line.startswith("  input:"):
                    reading = True
                elif line.startswith("  outputs:") or not line.startswith("    "):
                    reading = False
                elif reading:
                    node = line.strip().removeprefix("|| ").removeprefix("| ")
                    if node not in seen:
                        seen.add(node)
                        todo.append(node)
        return seen

    def test_what_scripts_run_builds_is_all_an_install_copies(self):
        outputs = {line.rsplit(": ", 1)[0] for line in self.ninja("targets", "all").splitlines()}
        made = {path for path in self.installed_sources() if path in outputs}
        # The binary and every rendered icon, at least: a rule parsed wrong must not pass for none.
        self.assertIn("bin/kestrelbay", made)
        self.assertGreaterEqual(len([path for path in made if path.endswith(".png")]), len(PNG_SIZES))
        self.assertEqual(made - self.closure(INSTALLABLE_TARGET), set())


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
            for folder in extension_folders():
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
