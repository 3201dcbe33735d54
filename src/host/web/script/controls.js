  // Controls.
  const termSelect = document.getElementById("term");
  for (let k = 0; k < termCount; ++k) termSelect.add(new Option(core.termName(k), String(k)));
  const field = (id) => document.getElementById(id);
  // Each setting's fields: a choice's radio buttons (or its one check box)
  // by its words, any other's field by its address name.
  const fieldIds = (row) => row.kind !== "choice" ? [row.address] : row.offLabel ? [row.on, row.off] : [row.on];
  const settingField = (row) => field(fieldIds(row)[0]);
  // The settings' controls, made from their rows: the switches in one row of
  // the form, the typed fields in the next. A choice of two labels is a pair
  // of radio buttons; one whose label names only one side is a check box that
  // says in its title what it does.
  function addSettingControl(row) {
    const ids = fieldIds(row);
    const control = (id, type) => Object.assign(document.createElement("input"), { id, type });
    const label = (title) => Object.assign(document.createElement("label"), title ? { title } : {});
    if (!isSwitch(row)) {
      const typed = control(ids[0], "text");
      typed.inputMode = row.kind === "whole" ? "numeric" : "decimal";
      const shown = label();
      shown.append(row.label + " ", typed);
      field("setting-fields").append(shown, " ");
      return;
    }
    const labels = row.offLabel ? [row.label, row.offLabel] : [row.label];
    ids.forEach((id, k) => {
      const title = row.help ? row.help[0].toUpperCase() + row.help.slice(1) : "";
      const shown = label(title);
      const input = control(id, ids.length > 1 ? "radio" : "checkbox");
      if (ids.length > 1) Object.assign(input, { name: row.address, value: id });
      shown.append(input, " " + labels[k]);
      field("setting-switches").append(shown, " ");
    });
  }
  settingRows.forEach(addSettingControl);
  // The core checks the typed values (one outside its range takes its
  // default, as in the saver's dialog); the hints give the ranges.
  const hintNotes = { enlarge: ", in tenths" };
  for (const row of settingRows) {
    if (row.kind === "text") settingField(row).parentNode.title = "more than 0, at most " + row.maximum.toFixed(1);
    if (row.kind === "whole") {
      settingField(row).parentNode.title = row.minimum + " or more" + (hintNotes[row.address] || "");
    }
  }
  function showSettings() {
    termSelect.value = String(settings.term);
    for (const row of settingRows) {
      const value = settings[row.address];
      if (!isSwitch(row)) {
        settingField(row).value = value;
        continue;
      }
      settingField(row).checked = value;
      if (fieldIds(row).length > 1) field(row.off).checked = !value;
    }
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
    for (const row of settingRows) {
      const shown = settingField(row);
      settings[row.address] =
        isSwitch(row) ? shown.checked : row.kind === "whole" ? parseCount(shown.value) || 0 : shown.value;
    }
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

  for (const id of ["term", ...settingRows.flatMap(fieldIds)]) {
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
