#!/usr/bin/python3
"""Starts one private test desktop for a program in another language (the
C++ tests) and holds it:

    test_desktop.py x11 [--size WxH] [--no-window-manager] [--tray] [--server-arg ARG]...
    test_desktop.py sway [--xwayland] [--probe TOPLEVEL_FOCUS]
    test_desktop.py labwc|mir [--probe TOPLEVEL_FOCUS]
    test_desktop.py kwin [--bus ADDRESS]
    test_desktop.py bus [--watcher | --panel]

each with [--log-dir DIR] for the output of the programs it starts. Once the
desktop is ready it prints the session's variables as NAME=value lines, then
READY; "error: WHAT" instead when it cannot start. It then takes commands on
standard input, one a line, and answers each with the variables that changed
and "ok", or with "error: WHAT":

    x11:       start-window-manager, kill-window-manager, start-tray, stop-server
    sway, labwc, mir, kwin: kill (as a crash would)
    kwin:      stop, start (KWin again, on the same bus and runtime folder)
    bus:       panel LINE (with --panel: to the panel, sni_watcher.py
               --portal; each line it prints comes out as "panel LINE")

When its standard input closes, or on SIGTERM, it stops everything it started,
each process with its group, and exits.
"""

import argparse
import os
import signal
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from private_bus import PrivateBus  # noqa: E402
from virtual_desktop import VirtualDesktop  # noqa: E402
from wayland_desktops import HeadlessKWin, compositor  # noqa: E402

_printing = threading.Lock()


def say(*lines):
    with _printing:
        for line in lines:
            print(line, flush=True)


def say_variables(variables):
    say(*(f"{name}={value or ''}" for name, value in variables.items()))


class X11:
    def __init__(self, args):
        width, _, height = args.size.partition("x")
        self.desktop = VirtualDesktop(int(width), int(height), tray=args.tray,
                                      window_manager=not args.no_window_manager, server_args=args.server_arg,
                                      log_dir=args.log_dir)
        self.commands = {"start-window-manager": self.desktop.start_window_manager,
                         "kill-window-manager": self.desktop.kill_window_manager,
                         "start-tray": self.desktop.start_tray, "stop-server": self.desktop.stop_server}


class Compositor:
    def __init__(self, args):
        self.desktop = compositor(args.kind, args.probe, args.log_dir, args.xwayland)
        self.commands = {"kill": self.desktop.kill}


class KWin:
    def __init__(self, args):
        self.desktop = HeadlessKWin(args.bus, args.log_dir)
        self.commands = {"kill": self.desktop.kill, "stop": self.desktop.stop_kwin, "start": self.desktop.start_kwin}


class Bus:
    """The bus and, when asked, a panel on it; the bus itself has nothing to do."""

    def __init__(self, args):
        self.watcher, self.portal = args.watcher or args.panel, args.panel
        self.desktop = self
        self.commands = {}
        self.bus = self.panel = None

    def start(self):
        self.bus = PrivateBus()
        if self.watcher:
            self.panel = self.bus.start_watcher(portal=self.portal)
        if self.portal:
            threading.Thread(target=self._relay, daemon=True).start()
            self.commands["panel"] = self._to_panel

    def _relay(self):
        for line in self.panel.stdout:
            say("panel " + line.rstrip("\n"))

    def _to_panel(self, line):
        self.panel.stdin.write(line + "\n")
        self.panel.stdin.flush()
        return True  # the panel answers for itself

    def variables(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.bus.address}

    def stop(self):
        if self.bus:
            self.bus.stop()


KINDS = {"x11": X11, "sway": Compositor, "labwc": Compositor, "mir": Compositor, "kwin": KWin, "bus": Bus}


def parse(argv):
    parser = argparse.ArgumentParser(description="Starts and holds one private test desktop.")
    parser.add_argument("kind", choices=sorted(KINDS))
    parser.add_argument("--log-dir")
    parser.add_argument("--size", default="1280x800")
    parser.add_argument("--no-window-manager", action="store_true")
    parser.add_argument("--tray", action="store_true")
    parser.add_argument("--server-arg", action="append", default=[])
    parser.add_argument("--xwayland", action="store_true")
    parser.add_argument("--probe")
    parser.add_argument("--bus")
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--watcher", action="store_true")
    group.add_argument("--panel", action="store_true")
    return parser.parse_args(argv)


def serve(holder):
    for line in sys.stdin:
        command, _, argument = line.rstrip("\n").partition(" ")
        action = holder.commands.get(command)
        if action is None:
            say(f"error: unknown command {command!r}")
            continue
        try:
            if (action(argument) if argument else action()) is True:
                continue
        except Exception as error:  # the test hears of it, and the desktop stays up for its teardown
            say(f"error: {command}: {error}")
            continue
        say_variables(holder.desktop.variables())
        say("ok")


def _end(number, frame):
    raise SystemExit(0)


def main(argv):
    args = parse(argv)
    holder = KINDS[args.kind](args)
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, _end)
    # A reader that has gone must not end us before the teardown.
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)
    try:
        try:
            holder.desktop.start()
        except Exception as error:
            say(f"error: {args.kind} did not start: {error}")
            return 1
        say_variables(holder.desktop.variables())
        say("READY")
        serve(holder)
        return 0
    finally:
        # Further signals would cut the teardown short.
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            signal.signal(number, signal.SIG_IGN)
        holder.desktop.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
