"""tests/support's wayland_test_client: toplevels that pose as other
applications (an app id and a title of our choosing), opened on request."""

import subprocess

from line_source import LineSource
from processes import close_and_wait


class WaylandTestClient:
    def __init__(self, path, env, stderr=None):
        self.process = subprocess.Popen([path], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=stderr, text=True, bufsize=1)
        self.output = LineSource(self.process.stdout)

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def open(self, name, app_id, title=None, timeout=120):
        """Opens a toplevel and returns once the compositor has mapped it."""
        self.command(f"open {name} {app_id} {title or name}")
        if self.output.wait_for(lambda line: line == f"mapped {name}", timeout)[1] is None:
            raise RuntimeError(f"the Wayland test client did not map {name} (exit status {self.process.poll()})")

    def ignore_output(self):
        """Once every window is open: the client stops reporting activations,
        which nobody reads any more and a flood makes by the thousand, and
        what it still says is read and dropped."""
        self.command("quiet")
        self.output.ignore_rest()

    def stop(self, timeout=10):
        close_and_wait(self.process, timeout)
        self.output.finish()
