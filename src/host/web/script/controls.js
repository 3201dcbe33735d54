// The controls: the term, the settings' fields (by the parameter list), the
// buttons, and the panel that folds them into a handle.
define("controls", ["core", "parameters", "ranges", "picture", "clock", "fullscreen"],
       (core, parameters, ranges, picture, clock, fullscreen) => {
  const field = (id) => document.getElementById(id);
  const settings = picture.settings;
  const termSelect = field("term");
  for (let k = 0; k < core.termCount; ++k) termSelect.add(new Option(core.termName(k), String(k)));
  const fields = parameters.filter((p) => p.setting && p.setting !== "term");
  const typedKinds = ["whole", "typed"];

  // The ranges as text beside the fields, and as the labels' hints.
  for (const p of fields.filter((p) => typedKinds.includes(p.kind))) {
    const input = field(p.field);
    const setting = input.closest(".setting");
    const range = setting.querySelector(".range");
    const problem = setting.querySelector(".problem");
    range.id = p.field + "-range";
    problem.id = p.field + "-problem";
    range.textContent = ranges.hint(p);
    input.parentNode.title = ranges.hint(p);
    input.setAttribute("aria-describedby", range.id + " " + problem.id);
  }

  // The fields show the settings the run has. A start the person did not
  // commit (a resize, a new screen scale) leaves the field with the focus as
  // it is, typed text and all.
  function showSettings(keepFocused) {
    const show = (element, how) => {
      if (!(keepFocused && element === document.activeElement)) how(element);
    };
    show(termSelect, (e) => { e.value = String(settings.term); });
    for (const p of fields) {
      const value = settings[p.setting];
      if (p.kind === "choice") {
        for (const choice of p.choices.filter((c) => c.field)) {
          show(field(choice.field), (e) => { e.checked = value === choice.value; });
        }
      } else if (p.kind === "flag") {
        show(field(p.field), (e) => { e.checked = value; });
      } else {
        show(field(p.field), (e) => { e.value = value; });
      }
    }
  }
  function readField(p) {
    if (p.kind === "choice") {
      const chosen = p.choices.find((c) => c.field && field(c.field).checked) || p.choices.find((c) => !c.field);
      return chosen ? chosen.value : p.default;
    }
    if (p.kind === "flag") return field(p.field).checked;
    return field(p.field).value;
  }
  // What a typed field's text gives the core (0 or "": the default), and
  // whether the text lies in the field's range.
  function typedValue(p, text) {
    if (p.kind === "whole") {
      const number = /^\s*\d{1,15}\s*$/.test(text) ? Number(text) : null;
      const inRange = number !== null && number >= p.minimum && number <= p.maximum;
      return [inRange ? number : 0, inRange];
    }
    return [text, p.accepted(text)];
  }
  // Why a typed text was refused, in words.
  function refusal(p, text) {
    if (text === "") return "A value is needed, " + ranges.hint(p);
    if (p.kind === "whole" && !/^\d+$/.test(text)) return text + " is not a whole number";
    if (p.kind === "whole" && Number(text) > p.maximum) return text + " is more than the largest, " + p.maximum;
    return text + " is outside the range, " + ranges.hint(p);
  }
  function problemOf(p) {
    return field(p.field).closest(".setting").querySelector(".problem");
  }

  // The caption as words for a screen reader: name, indices, formula.
  const captionText = field("caption");
  function showCaption() {
    const text = core.caption().split("\n").map((line) => line.trim().replace(/\s{2,}/g, ", ")).join(", ");
    if (captionText.textContent !== text) captionText.textContent = text;
  }
  picture.onStart(() => {
    showSettings(true);
    showCaption();
  });
  picture.onTerm((term) => {
    if (document.activeElement !== termSelect) termSelect.value = String(term);
    showCaption();
  });

  // A committed value (Enter, leaving the field, a choice or a button)
  // starts the chosen term afresh with every field's value; a typed value
  // out of its range is named beside its field and takes the default.
  function commit() {
    const refused = [];
    for (const p of fields) {
      const read = readField(p);
      if (!typedKinds.includes(p.kind)) {
        settings[p.setting] = read;
        continue;
      }
      const [value, inRange] = typedValue(p, read);
      settings[p.setting] = value;
      if (!inRange) refused.push([p, read.trim()]);
      problemOf(p).textContent = "";
    }
    clock.restart(Number(termSelect.value));
    showSettings(false);
    for (const [p, text] of refused) {
      const label = field(p.field).parentNode.textContent.trim();
      const message = refusal(p, text) + "; " + settings[p.setting] + " is used.";
      problemOf(p).textContent = message;
      console.warn("Ondelis: " + label + ": " + message);
    }
  }
  for (const id of ["term", "linear", "log", "captions", "exact", "enlarge", "defocus", "aberration"]) {
    field(id).addEventListener("change", commit);
  }

  function savePicture() {
    picture.canvas.toBlob((blob) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = "ondelis-" + core.term() + ".png";
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }, "image/png");
  }
  // A control used with the pointer gives the focus back, so that space
  // goes on pausing and the panel can fold; one used from the keyboard
  // keeps it, so that the person stays where they are among the controls.
  const pressed = (id, action) => field(id).addEventListener("click", (event) => {
    action();
    if (event.detail > 0) event.currentTarget.blur();
  });
  pressed("pause", () => clock.togglePause());
  pressed("step", () => clock.stepOnce());
  pressed("fullscreen", () => fullscreen.toggle());
  pressed("save", savePicture);
  for (const id of ["linear", "log", "captions", "exact"]) {
    field(id).addEventListener("click", (event) => { if (event.detail > 0) event.currentTarget.blur(); });
  }
  clock.onPaused((paused) => { field("pause").textContent = paused ? "Resume" : "Pause"; });
  fullscreen.onChange((full) => { field("fullscreen").textContent = full ? "Exit full screen" : "Full screen"; });

  return { showSettings };
});
