// The page as the address asks for it: the settings, the size, a ticks=N
// run or real time, and the controls or the canvas alone.
define("main", ["core", "parameters", "address", "picture", "clock", "panel", "controls", "input"],
       (core, parameters, address, picture, clock, panel) => {
  const values = address.readAddress(location.search);
  for (const p of parameters.filter((p) => p.setting)) picture.settings[p.setting] = values[p.name];
  if (values.term === null) picture.settings.term = -1;  // a random one
  picture.fixSize(values.size);
  if (values.controls) panel.show();
  // A ticks=N run draws its captions with its first tick, as the renderer does.
  picture.start(picture.settings.term, values.ticks === null);
  if (values.ticks !== null) {
    clock.runTicks(values.ticks);
  } else {
    clock.schedule();
  }

  // The saver measures its area once; the page starts the term afresh when
  // the window (or full screen) changes its size.
  let resizeTimer = 0;
  window.addEventListener("resize", () => {
    if (picture.sizeIsFixed() || clock.inRun()) return;
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => {
      const [w, h] = picture.areaSize();
      if (w !== picture.state.width || h !== picture.state.height) picture.start(core.term());
    }, 200);
  });
});
