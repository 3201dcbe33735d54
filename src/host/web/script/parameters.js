// The page's parameters, one entry each: its name in the address, the
// setting it fills (none for the page's own), its kind, its default, its
// range and, for a setting, the field that shows it among the controls. The
// address, the defaults, the fields and their hints are all read from here.
//
// Kinds: "term" (an index or a Z number; the default null picks one at
// random), "choice" (one of a few words, each choice with its value, its
// words and its radio button), "flag" (yes or no), "whole" (a whole number
// from minimum to maximum), "typed" (a text taken by the number it begins
// with, more than 0 and at most maximum, as the settings dialog takes it),
// "size" (WxH, each side from minimum to maximum; null is the window's) and
// "count" (a whole number, capped at maximum).
define("parameters", ["core"], (core) => {
  // What the page adds to the table's rows: the name its settings record
  // gives a setting, the words a choice also takes in the address, and a
  // field's hint where the range alone does not say enough.
  const names = { scale: "linear", optics: "exact" };
  const otherWords = { linear: ["lin"], log: ["logarithm", "logarithmic"] };
  const hints = { enlarge: (row) => row.minimum + " or more, in tenths" };
  const words = (word) => [word, ...(otherWords[word] || [])];
  // A choice of two labels is a pair of radio buttons; one that names only
  // its on side is a single check box.
  const setting = (row) => {
    const p = { name: row.address, setting: names[row.address] || row.address, field: row.address };
    if (row.kind === "choice") {
      return { name: p.name, setting: p.setting, kind: "choice", default: row.default !== 0, choices: [
        { value: true, words: words(row.on), field: row.on },
        Object.assign({ value: false, words: words(row.off) }, row.offLabel ? { field: row.off } : {}),
      ] };
    }
    if (row.kind === "flag") return Object.assign(p, { kind: "flag", default: row.default !== 0 });
    if (row.kind === "whole") {
      return Object.assign(p, { kind: "whole", default: row.default, minimum: row.minimum, maximum: row.maximum },
                           hints[row.address] ? { hint: hints[row.address](row) } : {});
    }
    return Object.assign(p, { kind: "typed", default: row.default, maximum: row.maximum,
                              accepted: (text) => core.settingAccepted(row.address, text) === 1 });
  };
  return [
    { name: "term", setting: "term", kind: "term", default: null, field: "term" },
    ...core.settingRows.map(setting),
    { name: "size", kind: "size", default: null, minimum: 1, maximum: core.maxSide },
    // A ticks=N run: nearly three hours of the saver's own time at most.
    { name: "ticks", kind: "count", default: null, maximum: 1000000 },
    { name: "controls", kind: "flag", default: true },
  ];
});
