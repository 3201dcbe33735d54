"""What both browsers' harnesses do the same way: over their own evaluate(),
waiting for a condition and reading the canvas's pixels; and ending the
browser they started in a session of its own."""

import base64
import os
import signal
import subprocess
import time


class PageQueries:
    def wait_for(self, condition, what, timeout=None):
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            try:
                if condition():
                    return
            except RuntimeError:
                pass  # the document may be between two pages
            if time.monotonic() > deadline:
                raise TimeoutError("waited in vain for %s" % what)
            time.sleep(0.05)

    def canvas_rgb(self):
        """(width, height, the canvas's pixels as RGB bytes)."""
        value = self.evaluate("""(() => {
            const c = document.getElementById('canvas');
            const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const rgb = new Uint8Array(c.width * c.height * 3);
            for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
              rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
            }
            let text = '';
            for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
            return [c.width, c.height, btoa(text)];
        })()""")
        return value[0], value[1], base64.b64decode(value[2])

    def end_process(self):
        """Ends the browser, asked first and then forced, with every helper of
        its session."""
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)  # helpers that outlived the browser
        except ProcessLookupError:
            pass
        self.process.wait()
