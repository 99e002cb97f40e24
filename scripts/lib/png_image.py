"""Reads the pixels of a PNG file with Python's standard library alone (zlib
and struct): 8-bit greyscale, RGB, grey with alpha and RGBA, not
interlaced, as GNOME Shell's screenshots are. Enough for a test to look at
what is on the screen; anything else is refused with a message."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Colour type: channels per pixel.
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}


class PngImage:
    def __init__(self, width, height, rows):
        self.width = width
        self.height = height
        self._rows = rows  # one list of (r, g, b, a) per row, top first

    @classmethod
    def read(cls, path):
        with open(path, "rb") as image:
            data = image.read()
        if not data.startswith(SIGNATURE):
            raise ValueError("%s is not a PNG file" % path)
        position, header, compressed = len(SIGNATURE), None, []
        while position + 8 <= len(data):
            length, kind = struct.unpack(">I4s", data[position:position + 8])
            body = data[position + 8:position + 8 + length]
            position += 12 + length
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                compressed.append(body)
            elif kind == b"IEND":
                break
        if header is None:
            raise ValueError("%s has no IHDR chunk" % path)
        width, height, depth, colour, _, _, interlace = header
        if depth != 8 or colour not in CHANNELS or interlace != 0:
            raise ValueError("%s: bit depth %d, colour type %d, interlace %d; only 8-bit, not interlaced"
                             " grey, RGB, grey+alpha or RGBA is read here" % (path, depth, colour, interlace))
        channels = CHANNELS[colour]
        raw = zlib.decompress(b"".join(compressed))
        stride = width * channels
        if len(raw) != height * (stride + 1):
            raise ValueError("%s: %d bytes of image data for %dx%d" % (path, len(raw), width, height))
        rows, previous = [], bytearray(stride)
        for y in range(height):
            start = y * (stride + 1)
            line = _unfilter(raw[start], bytearray(raw[start + 1:start + 1 + stride]), previous, channels)
            rows.append([_rgba(line[x * channels:(x + 1) * channels]) for x in range(width)])
            previous = line
        return cls(width, height, rows)

    def pixels(self):
        """Every (r, g, b, a), row after row."""
        for row in self._rows:
            yield from row


def _rgba(values):
    if len(values) == 1:
        return (values[0], values[0], values[0], 255)
    if len(values) == 2:
        return (values[0], values[0], values[0], values[1])
    if len(values) == 3:
        return (values[0], values[1], values[2], 255)
    return tuple(values)


def _unfilter(kind, line, previous, step):
    """Undoes one row's filter (PNG's five: none, sub, up, average, Paeth)."""
    if kind == 0:
        return line
    for i in range(len(line)):
        left = line[i - step] if i >= step else 0
        up = previous[i]
        if kind == 1:
            line[i] = (line[i] + left) & 0xFF
        elif kind == 2:
            line[i] = (line[i] + up) & 0xFF
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 0xFF
        elif kind == 4:
            corner = previous[i - step] if i >= step else 0
            estimate = left + up - corner
            distances = (abs(estimate - left), abs(estimate - up), abs(estimate - corner))
            nearest = left if distances[0] <= distances[1] and distances[0] <= distances[2] else (
                up if distances[1] <= distances[2] else corner)
            line[i] = (line[i] + nearest) & 0xFF
        else:
            raise ValueError("unknown PNG filter %d" % kind)
    return line
