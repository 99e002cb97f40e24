"""A child's standard output, line by line, each line stamped on arrival.

A thread reads the stream as the child writes it, so a pipe nobody reads at
the moment never fills and stalls the child, and the stamp is taken when the
line arrives, not when a caller gets round to it.
"""

import queue
import subprocess
import threading
import time

from processes import stop_process

_END = object()


class LineSource:
    def __init__(self, stream, clock=time.monotonic_ns, process=None):
        """`clock` stamps each line: CLOCK_MONOTONIC in nanoseconds unless a
        caller compares with another program's stamps (time.time for the
        wall clock)."""
        self.process = process
        self.history = []  # every line taken so far, oldest first
        self._stream = stream
        self._clock = clock
        self._queue = queue.Queue()
        self._keep = True
        self._ended = False
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    @classmethod
    def run(cls, argv, env, clock=time.monotonic_ns, stderr=subprocess.DEVNULL):
        """Starts `argv` with nothing on its standard input and reads its output."""
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=stderr)
        return cls(process.stdout, clock, process)

    def _read(self):
        while True:
            raw = self._stream.readline()
            if not raw:
                break
            stamp = self._clock()
            if self._keep:
                line = raw.decode("utf-8", "replace") if isinstance(raw, bytes) else raw
                self._queue.put((stamp, line.rstrip("\n")))
        self._queue.put(_END)

    def get(self, timeout):
        """The next (stamp, line); queue.Empty when none came within `timeout`
        seconds, EOFError once the stream has ended and every line was taken."""
        if self._ended:
            raise EOFError
        item = self._queue.get(timeout=timeout)
        if item is _END:
            self._ended = True
            raise EOFError
        self.history.append(item[1])
        return item

    def collect(self, quiet=0.15, limit=10.0):
        """(stamp, line) pairs until none came for `quiet` seconds, the stream
        ended or `limit` seconds passed."""
        got, end = [], time.monotonic() + limit
        while time.monotonic() < end:
            try:
                got.append(self.get(quiet))
            except (queue.Empty, EOFError):
                break
        return got

    def wait_for(self, predicate, timeout=10.0):
        """(pairs taken, the first whose line satisfies `predicate`, or None
        after `timeout` seconds or at the end of the stream)."""
        got, end = [], time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                item = self.get(max(0.0, end - time.monotonic()))
            except (queue.Empty, EOFError):
                break
            got.append(item)
            if predicate(item[1]):
                return got, item
        return got, None

    def lines(self):
        """Every line so far, oldest first, without waiting."""
        try:
            while True:
                self.get(0)
        except (queue.Empty, EOFError):
            return list(self.history)

    def ignore_rest(self):
        """From now on lines are read and dropped: for a child whose further
        output is of no interest but would fill its pipe if left unread."""
        self._keep = False

    def stop(self, timeout=10):
        """Stops the child this source started, then waits for the end of its output."""
        stop_process(self.process, timeout)
        self.finish()

    def finish(self, timeout=30):
        """Once the child has ended: waits for the reader and closes the stream."""
        self._thread.join(timeout)
        self._stream.close()
