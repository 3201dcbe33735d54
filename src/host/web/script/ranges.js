// The range of a setting as words, for its field's hint and the page's
// messages.
define("ranges", [], () => ({
  hint(p) {
    if (p.hint) return p.hint;
    if (p.kind === "typed") return "more than 0, at most " + p.maximum.toFixed(1);
    if (p.kind === "whole") return p.minimum + " to " + p.maximum;
    return "";
  },
}));
