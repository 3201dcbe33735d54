"""What the Wine and the X11 test harnesses share: waiting for conditions,
children that end with the harness, screen pictures and the test runner."""

import ctypes
import os
import shutil
import signal
import struct
import subprocess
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


XORG_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xorg")


def modeline(width, height):
    """A mode line named WxH near 60 Hz; the dummy driver takes any timing
    whose clock lies between 11 and 300 MHz."""
    htotal, vtotal = width + 160, height + 30
    clock = min(max(htotal * vtotal * 60 / 1e6, 12.0), 290.0)
    return ('Modeline "%dx%d" %.2f %d %d %d %d %d %d %d %d -hsync +vsync'
            % (width, height, clock, width, width + 48, width + 80, htotal, height, height + 3, height + 10,
               vtotal))


def video_ram(width, height):
    """Kilobytes for a 32-bit frame buffer of the size, with room to spare."""
    return max(16384, width * height * 4 // 1024 + 4096)


def heads_config(sizes, place="RightOf"):
    """An Xorg config of dummy heads of the sizes (W, H) as one Xinerama
    screen: the first the primary, each next one `place` ("LeftOf" or
    "RightOf") the one before. RandR is off while Xinerama is on."""
    with open(os.path.join(XORG_DIR, "heads.conf.in")) as template:
        text = template.read()
    head = text[text.index("@HEAD@") + len("@HEAD@\n"):text.index("@END@")]
    sections = []
    for index, (w, h) in enumerate(sizes):
        sections.append(head.replace("@N@", str(index)).replace("@MODELINE@", modeline(w, h))
                        .replace("@MODE@", "%dx%d" % (w, h)).replace("@VIRTUAL@", "%d %d" % (w, h))
                        .replace("@VIDEORAM@", str(video_ram(w, h))))
    layout = ['    Screen 0 "screen0" 0 0'] + ['    Screen %d "screen%d" %s "screen%d"' % (i, i, place, i - 1)
                                                 for i in range(1, len(sizes))]
    return (text[:text.index("@HEAD@")] + "".join(sections) + text[text.index("@END@") + len("@END@\n"):]
            ).replace("@LAYOUT@", "\n".join(layout))


def two_heads_config(primary, second, place):
    """Two dummy heads under Xinerama: `second` placed "LeftOf" or "RightOf"
    the primary."""
    return heads_config([primary, second], place)


def randr_config(sizes, virtual):
    """An Xorg config of one dummy head with the RandR modes `sizes` (the first
    the starting one) and a frame buffer of up to `virtual` (W, H)."""
    with open(os.path.join(XORG_DIR, "one-head-randr.conf.in")) as template:
        text = template.read()
    return (text.replace("@MODELINES@", "\n    ".join(modeline(w, h) for w, h in sizes))
            .replace("@MODES@", " ".join('"%dx%d"' % size for size in sizes))
            .replace("@VIRTUAL@", "%d %d" % virtual)
            .replace("@VIDEORAM@", str(video_ram(*virtual))))


def xorg_available():
    """None when an Xorg dummy server can be started here, else the reason."""
    if os.geteuid() != 0:
        return "Xorg with the dummy driver is started as root"
    if not shutil.which("Xorg") or not os.path.exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"):
        return "Xorg's dummy driver (xserver-xorg-core, xserver-xorg-video-dummy) is not installed"
    return None


def lock_owner(number):
    """The process id that display `number`'s lock names, or None."""
    try:
        with open("/tmp/.X%d-lock" % number) as lock:
            return int(lock.read().strip() or 0)
    except (OSError, ValueError):
        return None


def display_taken(number):
    """Whether an X server holds, or held, the display: its lock or its socket."""
    return os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number)


class XServer:
    """An X server of this harness on the first free display of `displays`;
    stop() ends it. Subclasses give its command line and how long it may take."""

    displays = range(0)
    name = "X"
    start_limit = 30  # seconds for the server to answer
    start_interval = 0.05
    stop_limit = 10

    def __init__(self, directory):
        self.directory = directory
        self.proc = None
        self.display = None

    def argv(self, number):
        raise NotImplementedError

    def _up(self, proc, number):
        """"up" once the server on `number` answers, "lost" when another
        server took the number first (two harnesses that start on one number
        at once both see the winner's socket), "failed" when it ended of its
        own accord, else None."""
        owner = lock_owner(number)
        if owner is not None and owner != proc.pid:
            return "lost"
        if proc.poll() is not None:
            return "failed"
        if owner is None:
            return None
        if not os.path.exists("/tmp/.X11-unix/X%d" % number):
            return None
        try:
            answered = subprocess.run(["xdpyinfo", "-display", ":%d" % number], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, timeout=30).returncode == 0
        except subprocess.TimeoutExpired:
            answered = False
        return "up" if answered else None

    def start(self):
        """The display number that the started server answers on. A server
        that ends of its own accord, or twice does not answer in time, would
        do the same on every other number: that ends the search."""
        unanswered = 0
        for number in self.displays:
            if display_taken(number):
                continue
            with open(os.path.join(self.directory, "%s.out" % self.name.lower()), "wb") as output:
                proc = subprocess.Popen(self.argv(number), stdout=output, stderr=output, stdin=subprocess.DEVNULL,
                                        start_new_session=True, preexec_fn=die_with_parent)
            try:
                state = wait_until(lambda: self._up(proc, number), self.start_limit, "%s :%d" % (self.name, number),
                                   interval=self.start_interval)
            except AssertionError:
                state = "unanswered"
                unanswered += 1
            if state == "up":
                self.proc = proc
                self.display = number
                return number
            if proc.poll() is None:
                proc.kill()
            proc.wait()
            if state == "failed" or unanswered == 2:
                raise RuntimeError("%s :%d %s; see %s" % (
                    self.name, number, "ended at its start" if state == "failed" else "did not answer in time",
                    self.directory))
        raise RuntimeError("no free X display for %s in :%d to :%d; see %s" % (
            self.name, self.displays[0], self.displays[-1], self.directory))

    def stop(self):
        if self.proc is None:
            return
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=self.stop_limit)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None


class XvfbServer(XServer):
    """Xvfb with one screen of (W, H) and the depth, on a display of `displays`."""

    name = "Xvfb"

    def __init__(self, directory, displays, size, depth=24):
        super().__init__(directory)
        self.displays = displays
        self.size = "%dx%dx%d" % (size[0], size[1], depth)

    def argv(self, number):
        return ["Xvfb", ":%d" % number, "-screen", "0", self.size, "-nolisten", "tcp"]


class XorgServer(XServer):
    """An Xorg server with the dummy driver, on a display of :200 to :299."""

    name = "Xorg"
    displays = range(200, 300)
    # Xorg loads its modules and sets up every head before it answers.
    start_limit = 60
    start_interval = 0.2
    stop_limit = 20

    def __init__(self, config_text, directory):
        super().__init__(directory)
        self.config = os.path.join(directory, "xorg.conf")
        self.log = os.path.join(directory, "xorg.log")
        with open(self.config, "w") as f:
            f.write(config_text)

    def argv(self, number):
        return ["Xorg", ":%d" % number, "-config", self.config, "-logfile", self.log, "-nolisten", "tcp",
                "-noreset", "-novtswitch", "-sharevts"]


def x_server(xorg_config, directory, displays, size, depth=24):
    """The dummy Xorg server of xorg_config when there is one, else Xvfb of
    size on one of displays; not yet started."""
    if xorg_config:
        return XorgServer(xorg_config, directory)
    return XvfbServer(directory, displays, size, depth)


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


def caption_ink(image, rows):
    """The caption band's text by its colours, over rows 0 .. rows - 1: for
    the name (yellow), the indices (magenta) and the formula (cyan) the first
    and last column of its ink, or None, with the indices' pixels over their
    columns; and how many pixels are of no one field's colour. Text blended
    onto black keeps its colour's zero channel and its two equal ones."""
    first, last = {}, {}
    mixed = 0
    for y in range(rows):
        for x in range(image.width):
            r, g, b = image.pixel(x, y)
            if r == g == b == 0:
                continue
            field = ("name" if b == 0 and r == g else "indices" if g == 0 and r == b else
                     "formula" if r == 0 and g == b else None)
            if field is None:
                mixed += 1
                continue
            first[field] = min(first.get(field, x), x)
            last[field] = max(last.get(field, x), x)
    spans = {field: (first[field], last[field]) if field in first else None
             for field in ("name", "indices", "formula")}
    indices = None
    if spans["indices"]:
        left, right = spans["indices"]
        indices = [image.rgb[(y * image.width + left) * 3:(y * image.width + right + 1) * 3] for y in range(rows)]
    return spans, indices, mixed


def check_caption_fields(test, image, rows, reference):
    """That no field's ink reaches another's, each a column apart, and that
    the indices are whole: their pixels are those of reference, a picture of
    the same term in a band wide enough for every field."""
    spans, indices, mixed = caption_ink(image, rows)
    test.assertEqual(mixed, 0, "ink of mixed colours")
    test.assertIsNotNone(spans["indices"], "no indices")
    for before, after in (("name", "indices"), ("indices", "formula")):
        if spans[before] and spans[after]:
            test.assertLess(spans[before][1] + 1, spans[after][0], "ink of the %s reaches the %s" % (before, after))
    wide, whole, _ = caption_ink(reference, rows)
    if indices != whole:
        test.fail("the indices are not whole: ink over columns %s, %d wide in a wide band"
                  % (spans["indices"], wide["indices"][1] - wide["indices"][0] + 1))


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
