// The ticks in real time, pausing, a single step and ticks=N runs.
define("clock", ["core", "picture"], (core, picture) => {
  const tickMs = 10;
  const maxCatchUp = 5;  // ticks run at once after a stall, as a window timer drops the rest
  const pageTitle = document.title;
  const state = picture.state;
  const heard = { paused: [] };

  // Real time: each animation frame runs the ticks that fell due since the
  // last one, each tick copying only its own line to the canvas. A frame is
  // asked for only while the animation runs where it can be seen: a paused
  // page, a finished ticks=N run and a hidden tab cost nothing.
  const pace = {
    origin: 0, done: 0,
    reset() { this.origin = performance.now(); this.done = 0; },
    frame(now) {
      let due = Math.floor((now - this.origin) / tickMs) - this.done;
      if (due > maxCatchUp) {
        this.done += due - maxCatchUp;
        due = maxCatchUp;
      }
      for (let i = 0; i < due; ++i) picture.tick(1);
      this.done += Math.max(due, 0);
    },
  };
  picture.onStart(() => pace.reset());
  let frameRequest = 0;
  let batch = null;
  function running() {
    return batch === null && !state.paused && document.visibilityState !== "hidden";
  }
  function schedule() {
    if (running()) {
      if (!frameRequest) frameRequest = requestAnimationFrame(loop);
    } else if (frameRequest) {
      cancelAnimationFrame(frameRequest);
      frameRequest = 0;
    }
    state.frames = frameRequest !== 0;
  }
  function loop(now) {
    frameRequest = 0;
    // A window moved to a screen of another scale may keep its size in CSS
    // pixels and fire no resize (nor, in every browser, a media query's
    // change): the new ratio alone starts the term afresh.
    if (running() && picture.displayDpi() !== state.dpi) picture.start(core.term());
    if (running()) pace.frame(now);
    schedule();
  }
  document.addEventListener("visibilitychange", () => {
    // Back in view the pace starts from now, not with the ticks it missed.
    if (document.visibilityState !== "hidden") pace.reset();
    schedule();
  });

  function showPaused(paused) {
    state.paused = paused;
    for (const listener of heard.paused) listener(paused);
  }
  // ?ticks=N: exactly N ticks as fast as they go, in slices that keep the
  // page responsive, then the title says "done". Whatever the person does
  // next ends the run (see endRun) and the page goes on in real time.
  function runTicks(total) {
    batch = { timer: 0, done: false };
    const slice = () => {
      const end = performance.now() + 50;
      while (state.ticks < total && performance.now() < end) picture.tick(Math.min(100, total - state.ticks), false);
      picture.paintChanged();
      picture.followTerm();
      if (state.ticks < total) {
        batch.timer = setTimeout(slice, 0);
      } else {
        batch.timer = 0;
        batch.done = true;
        showPaused(true);
        document.title = "done";
      }
    };
    slice();
  }
  // Ends a ticks=N run, finished or not; true when it had finished.
  function endRun() {
    if (batch === null) return false;
    const finished = batch.done;
    clearTimeout(batch.timer);
    batch = null;
    document.title = pageTitle;
    state.paused = finished;
    return finished;
  }
  function setPaused(paused) {
    showPaused(paused);
    if (!paused) pace.reset();
    schedule();
  }

  return {
    schedule, runTicks,
    inRun: () => batch !== null,
    // A new start runs in real time, also after a ticks=N run; a paused page
    // shows the new term's start and stays paused.
    restart(term) {
      if (endRun()) showPaused(false);
      picture.start(term);
      schedule();
    },
    stepTerm(by) {
      this.restart((core.term() + by + core.termCount) % core.termCount);
    },
    togglePause() {
      const wasPaused = endRun() || state.paused;
      setPaused(!wasPaused);
    },
    stepOnce() {
      endRun();
      setPaused(true);
      picture.tick(1);
    },
    // Calls listener with true or false when the page pauses or goes on.
    onPaused(listener) { heard.paused.push(listener); },
  };
});
