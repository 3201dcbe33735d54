  // Controls.
  const termSelect = document.getElementById("term");
  for (let k = 0; k < termCount; ++k) termSelect.add(new Option(core.termName(k), String(k)));
  const field = (id) => document.getElementById(id);
  // The core checks the typed values (one outside its range takes its
  // default, as in the saver's dialog) and gives the ranges the hints show.
  field("aberration").parentNode.title = "more than 0, at most " + core.aberrationMaximum().toFixed(1);
  field("defocus").parentNode.title = "more than 0, at most " + core.defocusMaximum().toFixed(1);
  field("enlarge").parentNode.title = core.enlargeMinimum() + " or more, in tenths";
  function showSettings() {
    termSelect.value = String(settings.term);
    field("linear").checked = settings.linear;
    field("log").checked = !settings.linear;
    field("captions").checked = settings.captions;
    field("exact").checked = settings.exact;
    field("enlarge").value = settings.enlarge;
    field("defocus").value = settings.defocus;
    field("aberration").value = settings.aberration;
  }
  // The caption as words for a screen reader: name, indices, formula.
  const captionText = document.getElementById("caption");
  function showCaption() {
    const text = core.caption().split("\n").map((line) => line.trim().replace(/\s{2,}/g, ", ")).join(", ");
    if (captionText.textContent !== text) captionText.textContent = text;
  }
  function followTerm() {
    const term = core.term();
    if (term !== settings.term) {
      settings.term = term;
      if (document.activeElement !== termSelect) termSelect.value = String(term);
      showCaption();
    }
  }
  // A new start from a control runs in real time, also after a ticks=N run.
  function restart(term) {
    if (endRun()) showPaused(false);
    start(term);
    schedule();
  }
  function restartFromControls() {
    settings.linear = field("linear").checked;
    settings.captions = field("captions").checked;
    settings.exact = field("exact").checked;
    settings.enlarge = parseCount(field("enlarge").value) || 0;
    settings.defocus = field("defocus").value;
    settings.aberration = field("aberration").value;
    restart(Number(termSelect.value));
  }
  function stepTerm(by) {
    restart((core.term() + by + termCount) % termCount);
  }
  function showPaused(paused) {
    state.paused = paused;
    field("pause").textContent = paused ? "Resume" : "Pause";
  }
  function setPaused(paused) {
    showPaused(paused);
    if (!paused) pace.reset();
    schedule();
  }
  function togglePause() {
    const wasPaused = endRun() || state.paused;
    setPaused(!wasPaused);
  }
  function stepOnce() {
    endRun();
    setPaused(true);
    tick(1);
    followTerm();
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  function savePicture() {
    canvas.toBlob((blob) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = "ondelis-" + core.term() + ".png";
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }, "image/png");
  }

  for (const id of ["term", "linear", "log", "captions", "exact", "enlarge", "defocus", "aberration"]) {
    field(id).addEventListener("change", restartFromControls);
  }
  // A button clicked with the pointer gives the focus back, so that space
  // goes on pausing; one pressed from the keyboard keeps it, so that the
  // person stays where they are among the controls.
  const button = (id, action) => field(id).addEventListener("click", (event) => {
    action();
    if (event.detail > 0) event.currentTarget.blur();
  });
  button("pause", togglePause);
  button("step", stepOnce);
  button("fullscreen", toggleFullscreen);
  button("save", savePicture);
  // Whether the focused element uses this key itself: text fields and the
  // term list take every key, radio buttons the arrows and space, a check
  // box space, buttons space and Enter.
  function controlUses(target, key) {
    if (!(target instanceof Element)) return false;
    if (target.isContentEditable || target.tagName === "SELECT" || target.tagName === "TEXTAREA") return true;
    if (target.tagName === "INPUT") {
      if (target.type === "radio") return key === " " || key.startsWith("Arrow");
      if (target.type === "checkbox") return key === " ";
      if (["button", "submit", "reset", "image"].includes(target.type)) return key === " " || key === "Enter";
      return true;
    }
    if (target.tagName === "BUTTON" || target.tagName === "A" || target.tagName === "SUMMARY") {
      return key === " " || key === "Enter";
    }
    return false;
  }
  document.addEventListener("keydown", (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented) return;
    if (controlUses(event.target, event.key)) return;
    if (event.key === " ") {
      togglePause();
    } else if (event.key === "ArrowRight" || event.key === "ArrowDown") {
      stepTerm(1);
    } else if (event.key === "ArrowLeft" || event.key === "ArrowUp") {
      stepTerm(-1);
    } else if (event.key === "f" || event.key === "F") {
      toggleFullscreen();
    } else {
      return;
    }
    event.preventDefault();
  });
  // The saver measures its area once; the page starts the term afresh when
  // the window (or full screen) changes its size.
  let resizeTimer = 0;
  window.addEventListener("resize", () => {
    if (fixedSize || batch !== null) return;
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => {
      const [w, h] = areaSize();
      if (w !== state.width || h !== state.height) start(core.term());
    }, 200);
  });
