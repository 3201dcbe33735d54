"""Headless Chromium driven over its DevTools protocol, with nothing beyond
Python's standard library: the protocol's WebSocket is spoken here directly
(client frames masked, server frames of any length, pings answered)."""

import base64
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import time

from page_queries import PageQueries


class WebSocket:
    def __init__(self, url, timeout):
        match = re.match(r"ws://([^:/]+):(\d+)(/.*)", url)
        if not match:
            raise ValueError("not a ws:// address: %r" % url)
        host, port, path = match.group(1), int(match.group(2)), match.group(3)
        self.sock = socket.create_connection((host, port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n"
                           % (path, host, port, key)).encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            self.buffer += self._recv()
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        if not head.startswith(b"HTTP/1.1 101"):
            raise ConnectionError("the browser refused the WebSocket: %r" % head[:80])

    def _recv(self):
        chunk = self.sock.recv(1 << 20)
        if not chunk:
            raise ConnectionError("the browser closed its DevTools connection")
        return chunk

    def _take(self, count):
        while len(self.buffer) < count:
            self.buffer += self._recv()
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def send(self, text, opcode=1):
        payload = text.encode() if isinstance(text, str) else text
        header = bytes([0x80 | opcode])
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        elif len(payload) < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def receive(self):
        message = b""
        while True:
            first, second = self._take(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._take(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._take(8))[0]
            mask = self._take(4) if second & 0x80 else None
            payload = self._take(length)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            opcode = first & 0x0F
            if opcode == 9:
                self.send(payload, opcode=10)
                continue
            if opcode == 8:
                raise ConnectionError("the browser closed its DevTools connection")
            if opcode in (0, 1, 2):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class Browser(PageQueries):
    """One headless Chromium with a private profile, and one page in it."""

    def __init__(self, chromium="chromium", width=1024, height=768, timeout=60):
        self.timeout = timeout
        self.profile = tempfile.mkdtemp(prefix="ondelis-chromium-")
        argv = [chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                "--force-device-scale-factor=1", "--hide-scrollbars", "--window-size=%d,%d" % (width, height),
                "--user-data-dir=" + self.profile, "--remote-debugging-port=0", "about:blank"]
        # Its own process group, so that closing ends every process it started.
        self.process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, start_new_session=True)
        self.socket = None
        try:
            self.socket = WebSocket(self._browser_address(), timeout)
            self.next_id = 0
            self.target = self.command("Target.createTarget", url="about:blank")["targetId"]
            self.session = self.command("Target.attachToTarget", targetId=self.target, flatten=True)["sessionId"]
            self.console = []
            self.command("Page.enable", session=True)
            self.command("Runtime.enable", session=True)
            self.command("Log.enable", session=True)
        except BaseException:
            self.close()
            raise

    def _browser_address(self):
        deadline = time.monotonic() + self.timeout
        seen = b""
        while time.monotonic() < deadline:
            line = self.process.stderr.readline()
            if not line:
                raise RuntimeError("chromium ended before it offered DevTools: %s" % seen[-2000:].decode("replace"))
            seen += line
            match = re.search(rb"DevTools listening on (ws://\S+)", line)
            if match:
                # Later messages must not fill the pipe and stall the browser.
                self.process.stderr.close()
                return match.group(1).decode()
        raise TimeoutError("chromium offered no DevTools within %d s" % self.timeout)

    def command(self, method, session=False, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.receive())
            if "method" in reply:
                self._note(reply)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply["result"]

    def _note(self, event):
        method, params = event["method"], event.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(arg.get("value", arg.get("description", ""))) for arg in params.get("args", []))
            self.console.append((params.get("type"), text))
        elif method == "Log.entryAdded":
            entry = params.get("entry", {})
            self.console.append((entry.get("level"), entry.get("text", "") + " " + entry.get("url", "")))
        elif method == "Runtime.exceptionThrown":
            self.console.append(("exception", json.dumps(params.get("exceptionDetails", {}))[:2000]))

    def take_console(self):
        """(level, text) of every console message and error since the last call."""
        self.evaluate("0")  # events that arrived meanwhile
        seen, self.console = self.console, []
        return seen

    def press(self, key):
        """A real key press, as the keyboard gives it: down and up."""
        codes = {" ": ("Space", 32), "Enter": ("Enter", 13), "Tab": ("Tab", 9), "ArrowRight": ("ArrowRight", 39),
                 "ArrowLeft": ("ArrowLeft", 37), "Escape": ("Escape", 27), "ArrowUp": ("ArrowUp", 38), "ArrowDown": ("ArrowDown", 40)}
        code, number = codes[key] if key in codes else ("Key" + key.upper(), ord(key.upper()))
        text = {" ": " ", "Enter": "\r"}.get(key, key if len(key) == 1 else "")
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": number, "nativeVirtualKeyCode": number}
        if text:
            down["text"] = text
        self.command("Input.dispatchKeyEvent", session=True, **down)
        self.command("Input.dispatchKeyEvent", session=True, type="keyUp", key=key, code=code,
                     windowsVirtualKeyCode=number, nativeVirtualKeyCode=number)

    def move_pointer(self, x, y):
        self.command("Input.dispatchMouseEvent", session=True, type="mouseMoved", x=x, y=y)

    def emulate(self, width, height, scale=1, touch=False):
        """A screen of width x height CSS pixels at scale device pixels each, a
        phone's or a tablet's (mobile, with touch) where touch is true; a
        second call is a resize, as a rotation or an on-screen keyboard makes."""
        self.command("Emulation.setDeviceMetricsOverride", session=True, width=width, height=height,
                     deviceScaleFactor=scale, mobile=touch)
        self.command("Emulation.setTouchEmulationEnabled", session=True, enabled=touch, maxTouchPoints=5)

    def end_emulation(self):
        self.command("Emulation.clearDeviceMetricsOverride", session=True)
        self.command("Emulation.setTouchEmulationEnabled", session=True, enabled=False)

    def tap(self, x, y):
        """A finger's tap at (x, y) in CSS pixels: touch start, then its end."""
        self.command("Input.dispatchTouchEvent", session=True, type="touchStart",
                     touchPoints=[{"x": x, "y": y}])
        self.command("Input.dispatchTouchEvent", session=True, type="touchEnd", touchPoints=[])

    def click_at(self, x, y):
        """A real mouse click at (x, y) in CSS pixels."""
        for kind in ("mousePressed", "mouseReleased"):
            self.command("Input.dispatchMouseEvent", session=True, type=kind, x=x, y=y, button="left",
                         clickCount=1)

    def type_text(self, text):
        """Text typed into the focused field, as a keyboard's input gives it."""
        self.command("Input.insertText", session=True, text=text)

    def screenshot(self, path):
        data = self.command("Page.captureScreenshot", session=True, format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def hide_page(self):
        """Puts another tab in front, which hides the page."""
        self.other_tab = self.command("Target.createTarget", url="about:blank", newWindow=False)["targetId"]
        self.command("Target.activateTarget", targetId=self.other_tab)

    def show_page(self):
        self.command("Target.closeTarget", targetId=self.other_tab)
        self.command("Target.activateTarget", targetId=self.target)

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page, promises awaited."""
        result = self.command("Runtime.evaluate", session=True, expression=expression, returnByValue=True,
                              awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("the page threw: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def open(self, url):
        self.command("Page.navigate", session=True, url=url)
        # The new document must be the one asked about.
        self.wait_for(lambda: self.evaluate("location.href") == url, "the page to open")

    def close(self):
        if getattr(self, "closed", False):
            return
        self.closed = True
        if self.socket:
            self.socket.close()
        self.end_process()
        shutil.rmtree(self.profile, ignore_errors=True)
