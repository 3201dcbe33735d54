// The picture: the core's run on a canvas of the drawing area's size, the
// settings it runs with, and the lines each tick changed copied to the
// canvas. Others hear of each start and of each new term.
define("picture", ["core", "notice", "parameters"], (core, notice, parameters) => {
  const canvas = document.getElementById("canvas");
  const context = canvas.getContext("2d", { alpha: false });
  // The settings the run has, as the controls last committed them.
  const settingParameters = parameters.filter((p) => p.setting && p.setting !== "term");
  const settings = { term: -1 };
  for (const p of settingParameters) settings[p.setting] = p.default;
  // For tests and benchmarks: ticks run, the box last painted, a frame asked for.
  const state = { paused: false, ticks: 0, image: null, width: 0, height: 0, painted: null, frames: false, dpi: 96 };
  window.ondelis = state;
  const heard = { start: [], term: [] };
  let fixedSize = null;

  // The captions are sized for the screen's resolution: 96 dots per inch for
  // each CSS pixel's worth of device pixels.
  const ratio = () => window.devicePixelRatio || 1;
  function displayDpi() {
    return Math.round(ratio() * 96);
  }
  function windowSize() {
    return [Math.max(1, Math.round(window.innerWidth * ratio())), Math.max(1, Math.round(window.innerHeight * ratio()))];
  }
  function areaSize() {
    return fixedSize || windowSize();
  }
  // A size as the person thinks of it: in CSS pixels, with the screen's own
  // pixels beside them where the two differ.
  function sizeInWords(w, h) {
    const r = ratio();
    return r === 1 ? w + "x" + h : Math.round(w / r) + "x" + Math.round(h / r) + " (" + w + "x" + h + " pixels of the screen)";
  }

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
  function followTerm() {
    const term = core.term();
    if (term !== settings.term) {
      settings.term = term;
      for (const listener of heard.term) listener(term);
    }
  }
  // Runs count ticks, copies what they drew and follows a new term; paint
  // false leaves the copy for later, for runs of many ticks.
  function tick(count, paint = true) {
    core.ticks(count);
    state.ticks += count;
    if (paint) {
      paintChanged();
      followTerm();
    }
  }

  // A browser that cannot give a canvas this large says so only by drawing
  // nothing (or by throwing): the far corner of one must take a fill. A
  // canvas of its own for each check, read once, keeps the browser from
  // counting the page's checks as repeated reads of one canvas.
  function canvasPossible(w, h) {
    try {
      const probe = document.createElement("canvas");
      probe.width = w;
      probe.height = h;
      const probeContext = probe.getContext("2d", { willReadFrequently: true });
      probeContext.fillStyle = "#000";
      probeContext.fillRect(w - 1, h - 1, 1, 1);
      const filled = probeContext.getImageData(w - 1, h - 1, 1, 1).data[3] === 255;
      probe.width = probe.height = 0;
      return filled;
    } catch (error) {
      return false;
    }
  }
  function sizeCanvas(w, h) {
    if (!canvasPossible(w, h)) return false;
    canvas.width = w;
    canvas.height = h;
    context.fillStyle = "#000";
    context.fillRect(0, 0, w, h);
    return true;
  }
  // Starts the core and sizes the canvas for it: 1, or why it could not.
  // The core goes first, since it finds out without taking any memory.
  function startAt(w, h, term) {
    for (const p of settingParameters) {
      const value = settings[p.setting];
      core.typeSetting(p.name, typeof value === "boolean" ? (value ? "1" : "0") : String(value));
    }
    const started = core.start(w, h, term, displayDpi());
    if (started === 0) return "each side must be 1 to " + core.maxSide + " pixels";
    if (started !== 1) return "its two pictures of 4 bytes a pixel do not fit in the memory the browser gives the page";
    if (sizeCanvas(w, h)) return 1;
    core.start(0, 0, term, 96);  // ends the run that has no canvas
    sizeCanvas(1, 1);
    return "the browser cannot make a canvas that large";
  }

  // A new run of term (-1: a random one) from its start. begin shows its
  // captions at once; a ticks=N run leaves them to its first tick, as the
  // renderer draws them.
  function start(term, begin = true) {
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
      notice.tell("The page cannot draw on an area of " + asked + " pixels: " + result + ". It draws at " +
                  sizeInWords(w, h) + (shrunk ? "" : ", the window's size,") + " instead.");
    }
    state.width = w;
    state.height = h;
    state.dpi = displayDpi();
    state.image = null;
    state.ticks = 0;
    canvas.style.width = w / ratio() + "px";
    canvas.style.height = h / ratio() + "px";
    settings.term = core.term();
    // As the core took them: a value out of its range has become the default.
    for (const p of settingParameters) {
      const stored = core.setting(p.name);
      settings[p.setting] =
        typeof p.default === "boolean" ? stored !== "0" : p.kind === "whole" ? Number(stored) : stored;
    }
    if (begin) {
      core.beginTerm();
      paintChanged();
    }
    for (const listener of heard.start) listener();
  }

  return {
    canvas, settings, state, start, tick, paintChanged, followTerm, areaSize, displayDpi,
    fixSize(size) { fixedSize = size; },
    sizeIsFixed: () => fixedSize !== null,
    // Calls listener after each start, and with the new term when one begins.
    onStart(listener) { heard.start.push(listener); },
    onTerm(listener) { heard.term.push(listener); },
  };
});
