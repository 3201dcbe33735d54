// The keys, and a tap (or click) on the pictures: each pauses or goes on.
define("input", ["clock", "panel", "fullscreen", "picture"], (clock, panel, fullscreen, picture) => {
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
    if (event.key === "Escape" && panel.isOpen()) {
      panel.fold();
    } else if (controlUses(event.target, event.key)) {
      return;
    } else if (event.key === " ") {
      clock.togglePause();
    } else if (event.key === "ArrowRight" || event.key === "ArrowDown") {
      clock.stepTerm(1);
    } else if (event.key === "ArrowLeft" || event.key === "ArrowUp") {
      clock.stepTerm(-1);
    } else if (event.key === "f" || event.key === "F") {
      fullscreen.toggle();
    } else {
      return;
    }
    event.preventDefault();
  });

  // A tap on the pictures pauses and the next goes on; while the panel is
  // open it only folds the panel.
  let foldedByThisPress = false;
  document.addEventListener("pointerdown", (event) => {
    foldedByThisPress = false;
    if (panel.isOpen() && !panel.contains(event.target)) {
      panel.fold();
      foldedByThisPress = true;
    }
  }, true);
  picture.canvas.addEventListener("click", () => {
    if (!foldedByThisPress) clock.togglePause();
    foldedByThisPress = false;
  });
});
