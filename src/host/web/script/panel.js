// The controls' panel folded into its handle, so that at rest the pictures
// are whole. It opens while the mouse is over the handle or the panel, while
// the keyboard's focus is in them, and from a press of the handle (a tap, a
// click, Enter or space), and folds again when the mouse leaves, the focus
// goes elsewhere, the handle is pressed again, Escape is pressed, the
// pictures are tapped or, when it was opened by a press, after a spell with
// nothing done in it.
define("panel", [], () => {
  const quietMs = 12000;
  const dock = document.getElementById("dock");
  const handle = document.getElementById("handle");
  const form = document.getElementById("controls");
  let pressedOpen = false;  // opened by the handle: stays until folded on purpose
  let quietTimer = 0;
  // Whether the focus came from the pointer: a tap or click focuses what it
  // hits, and that alone opens nothing.
  let pointerFocus = false;

  // A touch screen gets targets for a finger (see the style's .touch).
  const coarse = matchMedia("(pointer: coarse), (any-pointer: coarse)");
  const followPointer = () => document.documentElement.classList.toggle("touch", coarse.matches);
  followPointer();
  coarse.addEventListener("change", followPointer);

  const isOpen = () => dock.classList.contains("open");
  function setOpen(open) {
    dock.classList.toggle("open", open);
    handle.setAttribute("aria-expanded", String(open));
    if (!open) {
      pressedOpen = false;
      clearTimeout(quietTimer);
      quietTimer = 0;
    }
  }
  // A text field or list in use keeps the panel open whatever else happens.
  function inUse() {
    const active = document.activeElement;
    return form.contains(active) && (active.tagName === "SELECT" || active.type === "text");
  }
  function quietAgain() {
    clearTimeout(quietTimer);
    quietTimer = pressedOpen ? setTimeout(() => {
      quietTimer = 0;
      if (inUse()) quietAgain(); else fold();
    }, quietMs) : 0;
  }
  function fold() {
    if (form.contains(document.activeElement)) handle.focus();
    setOpen(false);
  }

  handle.addEventListener("click", (event) => {
    if (isOpen() && (pressedOpen || event.detail === 0)) {
      fold();
    } else {
      setOpen(true);
      pressedOpen = true;
      quietAgain();
    }
    if (event.detail > 0) handle.blur();
  });
  dock.addEventListener("pointerenter", (event) => { if (event.pointerType === "mouse") setOpen(true); });
  dock.addEventListener("pointerleave", (event) => {
    if (event.pointerType === "mouse" && !pressedOpen && !dock.contains(document.activeElement)) setOpen(false);
  });
  for (const type of ["pointerdown", "keydown", "input"]) dock.addEventListener(type, () => { if (pressedOpen) quietAgain(); });
  document.addEventListener("pointerdown", () => { pointerFocus = true; }, true);
  document.addEventListener("keydown", () => { pointerFocus = false; }, true);
  dock.addEventListener("focusin", () => { if (!pointerFocus) setOpen(true); });
  dock.addEventListener("focusout", (event) => {
    if (dock.contains(event.relatedTarget)) return;
    // The mouse may still be over it, and a press keeps it open.
    if (!pressedOpen && !dock.matches(":hover")) setOpen(false);
  });

  return {
    isOpen, fold,
    contains: (node) => dock.contains(node),
    show() { dock.classList.remove("hidden"); },
  };
});
