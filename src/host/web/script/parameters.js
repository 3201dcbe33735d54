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
define("parameters", ["core"], (core) => [
  { name: "term", setting: "term", kind: "term", default: null, field: "term" },
  { name: "scale", setting: "linear", kind: "choice", default: false, choices: [
    { value: true, words: ["linear", "lin"], field: "linear" },
    { value: false, words: ["log", "logarithm", "logarithmic"], field: "log" },
  ] },
  { name: "enlarge", setting: "enlarge", kind: "whole", default: core.enlarge(), minimum: core.enlargeMinimum(),
    maximum: core.enlargeMaximum(), field: "enlarge", hint: core.enlargeMinimum() + " or more, in tenths" },
  { name: "defocus", setting: "defocus", kind: "typed", default: core.defocus(), maximum: core.defocusMaximum(),
    accepted: (text) => core.defocusAccepted(text) === 1, field: "defocus" },
  { name: "aberration", setting: "aberration", kind: "typed", default: core.aberration(),
    maximum: core.aberrationMaximum(), accepted: (text) => core.aberrationAccepted(text) === 1,
    field: "aberration" },
  { name: "captions", setting: "captions", kind: "flag", default: true, field: "captions" },
  { name: "optics", setting: "exact", kind: "choice", default: false, choices: [
    { value: true, words: ["exact"], field: "exact" },
    { value: false, words: ["defined"] },
  ] },
  { name: "size", kind: "size", default: null, minimum: 1, maximum: core.maxSide },
  // A ticks=N run: nearly three hours of the saver's own time at most.
  { name: "ticks", kind: "count", default: null, maximum: 1000000 },
  { name: "controls", kind: "flag", default: true },
]);
