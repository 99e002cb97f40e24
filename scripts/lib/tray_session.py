#!/usr/bin/python3
"""A private session bus with a tray watcher on it, for tests in other languages.

Prints the bus address on a line of its own once the watcher holds its names,
then keeps both until its standard input closes or it gets SIGTERM.
"""

import signal
import sys

from private_bus import PrivateBus

bus = PrivateBus()
try:
    bus.start_watcher()
    print(bus.address, flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    sys.stdin.read()
finally:
    bus.stop()
