  const state = { paused: false, ticks: 0, image: null, width: 0, height: 0, painted: null, frames: false };
  window.ondelis = state;  // for tests and benchmarks: ticks run, the box last painted, a frame asked for

  // The captions are sized for the screen's resolution: 96 dots per inch for
  // each CSS pixel's worth of device pixels.
  function displayDpi() {
    return Math.round((window.devicePixelRatio || 1) * 96);
  }

  function windowSize() {
    const ratio = window.devicePixelRatio || 1;
    return [Math.max(1, Math.round(window.innerWidth * ratio)), Math.max(1, Math.round(window.innerHeight * ratio))];
  }
  function areaSize() {
    return fixedSize || windowSize();
  }

  // A message that stays on the page until dismissed, and goes to the console.
  const notice = document.getElementById("notice");
  function tell(text) {
    console.warn("Ondelis: " + text);
    document.getElementById("notice-text").textContent = text;
    notice.hidden = false;
  }
  document.getElementById("notice-close").addEventListener("click", () => { notice.hidden = true; });

  // The canvas's image data lies over the core's buffer; memory growth
  // replaces the buffer, and then the view.
  function imageData() {
    const buffer = Module.HEAPU8.buffer;
    if (!state.image || state.image.data.buffer !== buffer) {
      const bytes = new Uint8ClampedArray(buffer, core.pixels(), state.width * state.height * 4);
      state.image = new ImageData(bytes, state.width, state.height);
    }
    return state.image;
  }

  function paintChanged() {
    const box = core.flush() >> 2;
    const heap = Module.HEAP32;
    const w = heap[box + 2], h = heap[box + 3];
    state.painted = [heap[box], heap[box + 1], w, h];
    if (w > 0 && h > 0) context.putImageData(imageData(), 0, 0, heap[box], heap[box + 1], w, h);
  }

  function tick(count) {
    core.ticks(count);
    state.ticks += count;
    paintChanged();
  }

  // A browser that cannot give a canvas this large says so only by drawing
  // nothing (or by throwing): the far corner must take the black fill.
  function sizeCanvas(w, h) {
    try {
      canvas.width = w;
      canvas.height = h;
      context.fillStyle = "#000";
      context.fillRect(0, 0, w, h);
      return context.getImageData(w - 1, h - 1, 1, 1).data[3] === 255;
    } catch (error) {
      return false;
    }
  }
  // Starts the core and sizes the canvas for it: 1, or why it could not.
  // The core goes first, since it finds out without taking any memory.
  function startAt(w, h, term) {
    for (const row of settingRows) {
      const value = settings[row.address];
      core.typeSetting(row.address, typeof value === "boolean" ? (value ? "1" : "0") : String(value));
    }
    const started = core.start(w, h, term, displayDpi());
    if (started === 0) return "each side must be 1 to " + maxSide + " pixels";
    if (started !== 1) return "its two pictures of 4 bytes a pixel do not fit in the memory the browser gives the page";
    if (sizeCanvas(w, h)) return 1;
    core.start(0, 0, term, 96);  // ends the run that has no canvas
    sizeCanvas(1, 1);
    return "the browser cannot make a canvas that large";
  }

  function start(term) {
    let [w, h] = areaSize();
    const result = startAt(w, h, term);
    if (result !== 1) {
      // The window's size then, and should even that fail, ever smaller ones.
      const asked = w + "x" + h;
      let shrunk = fixedSize === null;
      fixedSize = null;
      [w, h] = windowSize();
      let started = shrunk ? result : startAt(w, h, term);
      while (started !== 1 && (w > 1 || h > 1)) {
        w = Math.max(1, w >> 1);
        h = Math.max(1, h >> 1);
        shrunk = true;
        started = startAt(w, h, term);
      }
      tell("The page cannot draw on an area of " + asked + " pixels: " + result + ". It draws at " + w + "x" + h
           + (shrunk ? "" : ", the window's size,") + " instead.");
    }
    state.width = w;
    state.height = h;
    state.dpi = displayDpi();
    state.image = null;
    state.ticks = 0;
    const ratio = window.devicePixelRatio || 1;
    canvas.style.width = w / ratio + "px";
    canvas.style.height = h / ratio + "px";
    settings.term = core.term();
    // As the core took them: a value out of its range has become the default.
    for (const row of settingRows) {
      const stored = core.setting(row.address);
      settings[row.address] = isSwitch(row) ? stored !== "0" : row.kind === "whole" ? Number(stored) : stored;
    }
    showSettings();
    showCaption();
    pace.reset();
  }
