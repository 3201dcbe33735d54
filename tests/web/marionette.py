"""Headless Firefox driven over its built-in Marionette protocol, with nothing
beyond Python's standard library: messages are JSON, each sent as its length,
a colon and the text. The methods match devtools.Browser, so one test drives
either browser."""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time

from page_queries import PageQueries

# Run where a test can trust what it sees: no network of its own, no first-run
# pages, content's console on stdout.
PREFERENCES = {
    "marionette.port": 0,  # any free port, written to MarionetteActivePort in the profile
    "app.update.auto": False,
    "app.update.enabled": False,
    "app.normandy.enabled": False,
    "browser.aboutwelcome.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.newtabpage.enabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "extensions.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "toolkit.telemetry.enabled": False,
    "layout.css.devPixelsPerPx": "1.0",
    "devtools.console.stdout.content": True,
    "services.settings.server": "data:,#remote-settings-dummy/v1",
    "messaging-system.rsexperimentloader.enabled": False,
    "app.shield.optoutstudies.enabled": False,
}

KEYS = {"Enter": "\ue007", "Tab": "\ue004", "Escape": "\ue00c", "ArrowLeft": "\ue012", "ArrowUp": "\ue013",
        "ArrowRight": "\ue014", "ArrowDown": "\ue015"}


class Browser(PageQueries):
    """One headless Firefox with a private profile, and one tab in it."""

    def __init__(self, firefox="firefox-esr", width=1024, height=768, timeout=60):
        self.timeout = timeout
        self.profile = tempfile.mkdtemp(prefix="ondelis-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in PREFERENCES.items():
                f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        argv = [firefox, "--headless", "--marionette", "--no-remote", "--profile", self.profile,
                "--window-size=%d,%d" % (width, height), "about:blank"]
        env = dict(os.environ, MOZ_CRASHREPORTER_DISABLE="1")
        self.process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, env=env, start_new_session=True)
        # Its output is read all along, so that it never fills the pipe; the
        # console's lines are kept for take_console.
        self.output = []
        self.output_lock = threading.Lock()
        self.reader = threading.Thread(target=self._read_output, daemon=True)
        self.reader.start()
        self.sock = None
        try:
            self.sock = socket.create_connection(("127.0.0.1", self._port()), timeout=timeout)
            self.buffer = b""
            hello = self._receive()
            if hello.get("marionetteProtocol") != 3:
                raise ConnectionError("an unknown Marionette protocol: %r" % hello)
            self.next_id = 0
            self.command("WebDriver:NewSession", capabilities={"alwaysMatch": {"acceptInsecureCerts": True}})
            self.command("WebDriver:SetTimeouts", script=300000, pageLoad=300000)
            self.tab = self.command("WebDriver:GetWindowHandle")["value"]
            # The outer window, sized so that the page gets width x height.
            inner = self.evaluate("[outerWidth - innerWidth, outerHeight - innerHeight]")
            self.command("WebDriver:SetWindowRect", width=width + inner[0], height=height + inner[1])
        except BaseException:
            self.close()
            raise

    def _read_output(self):
        for line in iter(self.process.stdout.readline, b""):
            with self.output_lock:
                self.output.append(line.decode("utf-8", "replace").rstrip("\n"))
                del self.output[:-2000]

    def _port(self):
        path = os.path.join(self.profile, "MarionetteActivePort")
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                with self.output_lock:
                    raise RuntimeError("firefox ended before Marionette listened: %s" % "\n".join(self.output[-20:]))
            try:
                with open(path) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            except (OSError, ValueError):
                pass
            time.sleep(0.05)
        raise TimeoutError("firefox's Marionette did not listen within %d s" % self.timeout)

    def _receive(self):
        while b":" not in self.buffer:
            self.buffer += self._recv()
        length, self.buffer = self.buffer.split(b":", 1)
        length = int(length)
        while len(self.buffer) < length:
            self.buffer += self._recv()
        message, self.buffer = self.buffer[:length], self.buffer[length:]
        return json.loads(message)

    def _recv(self):
        chunk = self.sock.recv(1 << 20)
        if not chunk:
            raise ConnectionError("firefox closed its Marionette connection")
        return chunk

    def command(self, name, **params):
        self.next_id += 1
        text = json.dumps([0, self.next_id, name, params]).encode()
        self.sock.sendall(b"%d:%s" % (len(text), text))
        while True:
            reply = self._receive()
            if reply[0] == 1 and reply[1] == self.next_id:
                if reply[2]:
                    raise RuntimeError("%s: %s" % (name, reply[2]))
                return reply[3]

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page, promises awaited."""
        return self.command("WebDriver:ExecuteScript", script="return (%s);" % expression, args=[])["value"]

    def open(self, url):
        self.command("WebDriver:Navigate", url=url)
        self.wait_for(lambda: self.evaluate("location.href") == url, "the page to open")

    def press(self, key):
        """A real key press, as the keyboard gives it: down and up."""
        value = KEYS.get(key, key)
        self.command("WebDriver:PerformActions", actions=[{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}])

    def move_pointer(self, x, y):
        self.command("WebDriver:PerformActions", actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y), "origin": "viewport"}]}])

    def click_at(self, x, y):
        """A real mouse click at (x, y) in CSS pixels."""
        self.command("WebDriver:PerformActions", actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y), "origin": "viewport"},
                        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])

    def take_console(self):
        """(level, text) of every console message since the last call."""
        # The console writes its lines as "console.warn: text" (or .log, ...),
        # in the order the page wrote them: a mark that the page itself logs
        # comes after everything before it.
        self.marks = getattr(self, "marks", 0) + 1
        mark = "ondelis-console-mark-%d" % self.marks
        self.evaluate("""(() => {
            const script = document.createElement('script');
            script.textContent = %s;
            document.head.appendChild(script);
            script.remove();
            return 0;
        })()""" % json.dumps("console.log(%s)" % json.dumps(mark)))

        def marked():
            with self.output_lock:
                return any(mark in line for line in self.output)
        self.wait_for(marked, "the console's lines")
        with self.output_lock:
            end = next(i for i, line in enumerate(self.output) if mark in line)
            lines, self.output = self.output[:end], self.output[end + 1:]
        seen = []
        for line in lines:
            for level in ("log", "info", "warn", "error", "debug"):
                prefix = "console.%s: " % level
                if line.startswith(prefix):
                    text = line[len(prefix):]
                    if len(text) > 1 and text[0] == text[-1] == '"':
                        text = text[1:-1]
                    seen.append(({"warn": "warning"}.get(level, level), text))
            if line.startswith("JavaScript error:"):
                seen.append(("exception", line))
        return seen

    def hide_page(self):
        """Puts another tab in front, which hides the page."""
        self.other_tab = self.command("WebDriver:NewWindow", type="tab", focus=True)["handle"]
        self.command("WebDriver:SwitchToWindow", handle=self.other_tab, focus=True)

    def show_page(self):
        self.command("WebDriver:CloseWindow")
        self.command("WebDriver:SwitchToWindow", handle=self.tab, focus=True)

    def close(self):
        if getattr(self, "closed", False):
            return
        self.closed = True
        if self.sock:
            try:
                self.command("Marionette:Quit", flags=["eForceQuit"])
            except (OSError, RuntimeError, ValueError):
                pass
            try:
                self.sock.close()
            except OSError:
                pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        self.end_process()
        self.reader.join(timeout=5)
        shutil.rmtree(self.profile, ignore_errors=True)
