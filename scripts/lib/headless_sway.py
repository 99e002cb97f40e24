"""A private headless sway, started and stopped by pid.

sway 1.7 refuses to run as root, so it runs as nobody (sway 1.10 takes
either; one recipe serves both) in a 0700 runtime folder of its own that
holds its config, its sockets and its log. Needs root, to hand over to nobody.
"""

import os
import shutil
import subprocess
import tempfile

from processes import stop_process
from waiting import wait_for

NOBODY = 65534

# Run by sway as its user once it is up: says where its sockets are. A file,
# because sway splits an exec line at ';'.
READY_SCRIPT = """#!/bin/sh
printf '%s %s\\n' "$WAYLAND_DISPLAY" "$SWAYSOCK" > "$XDG_RUNTIME_DIR/ready.tmp"
mv "$XDG_RUNTIME_DIR/ready.tmp" "$XDG_RUNTIME_DIR/ready"
"""


class HeadlessSway:
    def __init__(self):
        self.process = None
        self.runtime = None
        self.display = None  # the Wayland socket's full path, for WAYLAND_DISPLAY
        self.ipc = None  # sway's IPC socket, for SWAYSOCK
        self._log = None

    def start(self, timeout=60):
        self.runtime = tempfile.mkdtemp(prefix="kestrelbay-sway-")
        config = os.path.join(self.runtime, "config")
        script = os.path.join(self.runtime, "ready.sh")
        with open(script, "w") as out:
            out.write(READY_SCRIPT)
        with open(config, "w") as out:
            out.write(f"xwayland disable\nexec {script}\n")
        os.chmod(script, 0o755)
        for path in (self.runtime, config, script):
            os.chown(path, NOBODY, NOBODY)
        env = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": self.runtime, "HOME": self.runtime,
               "XDG_CONFIG_HOME": self.runtime, "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
               "WLR_RENDERER": "pixman"}
        self._log = open(os.path.join(self.runtime, "sway.log"), "w")
        self.process = subprocess.Popen(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                                         "sway", "-c", config], env=env, stdout=self._log, stderr=subprocess.STDOUT)
        ready = os.path.join(self.runtime, "ready")
        wait_for(lambda: os.path.exists(ready) or self.process.poll() is not None, timeout, "sway to start")
        if not os.path.exists(ready):
            with open(self._log.name, errors="replace") as log:
                raise RuntimeError(f"sway ended with status {self.process.returncode}:\n{log.read()[-2000:]}")
        with open(ready) as out:
            wayland, self.ipc = out.read().split()
        self.display = os.path.join(self.runtime, wayland)
        return self

    def stop(self):
        stop_process(self.process)
        if self._log:
            self._log.close()
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)
