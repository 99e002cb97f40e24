"""sway's IPC socket, spoken directly so that a command leaves with no
process start in between (swaymsg would add one to every measurement)."""

import json
import socket
import struct
import time

IPC_MAGIC = b"i3-ipc"
RUN_COMMAND = 0


def focus_command(app_id):
    return f'[app_id="^{app_id}$"] focus'


class SwayIpc:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)

    def _read_exact(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise RuntimeError("sway closed its IPC socket")
            data += chunk
        return data

    def send(self, commands):
        """Sends the messages in one write; returns CLOCK_MONOTONIC at the send."""
        payload = b"".join(IPC_MAGIC + struct.pack("=II", len(c.encode()), RUN_COMMAND) + c.encode()
                           for c in commands)
        sent = time.monotonic_ns()
        self.sock.sendall(payload)
        return sent

    def replies(self, count):
        results = []
        for _ in range(count):
            header = self._read_exact(14)
            length, _ = struct.unpack("=II", header[6:])
            results.append(json.loads(self._read_exact(length)))
        return results

    def run(self, command):
        sent = self.send([command])
        reply = self.replies(1)[0]
        if not all(r.get("success") for r in reply):
            raise RuntimeError(f"sway refused {command!r}: {reply}")
        return sent

    def close(self):
        self.sock.close()
