"""tests/platform/x11's x11_driver: maps stand-in windows and activates them through
the window manager, one command a line, one answer a line."""

import subprocess

from processes import close_and_wait


class X11Driver:
    def __init__(self, path, display, env, stderr=None):
        self.process = subprocess.Popen([path, display], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=stderr, text=True, bufsize=1)

    def __call__(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def stop(self, timeout=5):
        close_and_wait(self.process, timeout)
        self.process.stdout.close()
