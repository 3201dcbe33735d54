// The WebAssembly core's calls, and what the page keeps fixed about it.
define("core", [], () => {
  const call = (name, result, args) => Module.cwrap(name, result, args || []);
  const core = {
    start: call("ondelisStart", "number", ["number", "number", "number", "number"]),
    typeSetting: call("ondelisTypeSetting", "number", ["string", "string"]),
    setting: call("ondelisSetting", "string", ["string"]),
    beginTerm: call("ondelisBeginTerm", null),
    ticks: call("ondelisTicks", null, ["number"]),
    flush: call("ondelisFlush", "number"),
    pixels: call("ondelisPixels", "number"),
    term: call("ondelisTerm", "number"),
    termName: call("ondelisTermName", "string", ["number"]),
    termFromText: call("ondelisTermFromText", "number", ["string"]),
    caption: call("ondelisCaption", "string"),
    ticksPerTerm: call("ondelisTicksPerTerm", "number"),
    settingAccepted: call("ondelisSettingAccepted", "number", ["string", "string"]),
  };
  core.termCount = Module.cwrap("ondelisTermCount", "number", [])();
  core.maxSide = Module.cwrap("ondelisMaxSide", "number", [])();  // each side of a drawing area
  // The saver's settings that the page offers, from its table of settings:
  // each with its address name, kind ("choice", "flag", "whole" or "text"),
  // default, range, words and labels.
  core.settingRows = JSON.parse(Module.cwrap("ondelisSettingRows", "string", [])());
  return core;
});
