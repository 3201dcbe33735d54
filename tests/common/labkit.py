"""What the Wine and the X11 test harnesses share: waiting for conditions,
children that end with the harness, screen pictures and the test runner."""

import ctypes
import signal
import struct
import sys
import time
import unittest
import zlib


def die_with_parent():
    """In a child before exec: end when the harness ends, even by SIGKILL."""
    try:
        ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except OSError:
        pass


def wait_until(predicate, timeout, what, interval=0.05):
    """The first true value of predicate(), or AssertionError after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %gs waiting for %s" % (timeout, what))
        time.sleep(interval)


class Image:
    """8-bit RGB pixels, row by row; pixel(x, y) is an (r, g, b) tuple."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def differing(self, other):
        """How many pixels differ; all of them when the sizes differ."""
        if (self.width, self.height) != (other.width, other.height):
            return self.width * self.height
        a, b = self.rgb, other.rgb
        if a == b:
            return 0
        return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])

    def count(self, predicate, box=None):
        left, top, right, bottom = box or (0, 0, self.width, self.height)
        total = 0
        for y in range(top, bottom):
            row = (y * self.width) * 3
            for x in range(left, right):
                i = row + x * 3
                if predicate(self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]):
                    total += 1
        return total

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]


def read_png(path):
    """Reads a non-interlaced 8-bit PNG (grey, RGB, palette, with or without alpha)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is no PNG" % path)
    pos = 8
    idat = []
    palette = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if depth != 8 or interlace:
        raise ValueError("%s: only 8-bit non-interlaced PNG is read here" % path)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        previous = line
    if ctype == 2:
        return Image(width, height, b"".join(rows))
    rgb = bytearray(width * height * 3)
    out = 0
    for line in rows:
        for x in range(width):
            if ctype == 2 or ctype == 6:
                r, g, b = line[x * channels:x * channels + 3]
            elif ctype == 3:
                r, g, b = palette[line[x] * 3:line[x] * 3 + 3]
            else:
                r = g = b = line[x * channels]
            rgb[out:out + 3] = bytes((r, g, b))
            out += 3
    return Image(width, height, bytes(rgb))


def run_tests(module, names):
    """Runs the named tests of the module, or all of them: 0 when they pass,
    1 when one fails, 77 (skipped, for ctest) when every one was skipped."""

    # ctest ends a test that runs too long with SIGTERM; turn it into an
    # exception so that the module cleanups still end every process.
    def interrupted(signum, frame):
        raise KeyboardInterrupt("signal %d" % signum)

    signal.signal(signal.SIGTERM, interrupted)

    loader = unittest.defaultTestLoader
    suite = loader.loadTestsFromNames(names, module) if names else loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    sys.stdout.flush()
    if not result.wasSuccessful():
        return 1
    if result.skipped and len(result.skipped) >= result.testsRun:
        for _, reason in result.skipped:
            print("SKIPPED: %s" % reason)
        return 77
    return 0
