"""A private session bus with a tray watcher on it, for tests in other languages.

Prints the bus address on a line of its own once the watcher holds its names,
then keeps both until its standard input closes or it gets SIGTERM.
"""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from private_bus import PrivateBus  # noqa: E402

bus = PrivateBus()
try:
    bus.start_watcher()
    print(bus.address, flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    sys.stdin.read()
finally:
    bus.stop()
