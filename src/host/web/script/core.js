// The WebAssembly core's calls, and what the page keeps fixed about it.
define("core", [], () => {
  const call = (name, result, args) => Module.cwrap(name, result, args || []);
  const core = {
    start: call("ondelisStart", "number", ["number", "number", "number", "number", "number", "number", "string",
                                           "string", "number", "number"]),
    beginTerm: call("ondelisBeginTerm", null),
    ticks: call("ondelisTicks", null, ["number"]),
    flush: call("ondelisFlush", "number"),
    pixels: call("ondelisPixels", "number"),
    term: call("ondelisTerm", "number"),
    termName: call("ondelisTermName", "string", ["number"]),
    termFromText: call("ondelisTermFromText", "number", ["string"]),
    caption: call("ondelisCaption", "string"),
    ticksPerTerm: call("ondelisTicksPerTerm", "number"),
    enlarge: call("ondelisEnlargeFactor", "number"),
    defocus: call("ondelisDefocusText", "string"),
    aberration: call("ondelisAberrationText", "string"),
    defocusMaximum: call("ondelisDefocusMaximum", "number"),
    aberrationMaximum: call("ondelisAberrationMaximum", "number"),
    enlargeMinimum: call("ondelisEnlargeFactorMinimum", "number"),
    enlargeMaximum: call("ondelisEnlargeFactorMaximum", "number"),
    defocusAccepted: call("ondelisDefocusAccepted", "number", ["string"]),
    aberrationAccepted: call("ondelisAberrationAccepted", "number", ["string"]),
  };
  core.termCount = Module.cwrap("ondelisTermCount", "number", [])();
  core.maxSide = 16384;  // each side of a drawing area, as the core checks it
  return core;
});
