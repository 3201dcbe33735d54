// The address's parameters, read by their entries in the parameter list.
// Names and words are taken in any case, with blanks around them; whatever
// cannot be used is named, with the reason, on the page and in the console,
// and the page goes on with the default.
define("address", ["core", "parameters", "notice", "ranges"], (core, parameters, notice, ranges) => {
  const whole = (text) => /^\+?\d+$/.test(text) ? Number(text) : null;
  const flagWords = { yes: ["1", "true", "yes", "on"], no: ["0", "false", "no", "off"] };
  // Each reader returns the value it makes of the text, or calls fail with
  // the reason it cannot and returns what that gives (undefined).
  const readers = {
    term(text, fail) {
      // The page has always taken a sign and leading zeros before an index.
      const index = core.termFromText(/^\+?\d+$/.test(text) ? String(Number(text)) : text);
      return index >= 0 ? index
        : fail("a term is its index, 0 to " + (core.termCount - 1) + ", or its Z number, as Z4; a random one begins");
    },
    choice(text, fail, p) {
      const choice = p.choices.find((c) => c.words.includes(text.toLowerCase()));
      return choice ? choice.value : fail("it takes " + p.choices.map((c) => c.words[0]).join(" or "));
    },
    flag(text, fail) {
      if (flagWords.yes.includes(text.toLowerCase())) return true;
      if (flagWords.no.includes(text.toLowerCase())) return false;
      return fail("it takes " + flagWords.yes.join(", ") + ", or " + flagWords.no.join(", "));
    },
    whole(text, fail, p) {
      const value = whole(text);
      return value !== null && value >= p.minimum && value <= p.maximum ? value
        : fail("it takes a whole number from " + p.minimum + " to " + p.maximum + ", so " + p.default + " is used");
    },
    typed(text, fail, p) {
      return p.accepted(text) ? text : fail("it takes " + ranges.hint(p) + ", so " + p.default + " is used");
    },
    size(text, fail, p) {
      const match = /^(\d+)\s*[x×*]\s*(\d+)$/i.exec(text);
      if (!match) return fail("a size is written WxH, for example 800x600");
      const size = [Number(match[1]), Number(match[2])];
      return size.every((side) => side >= p.minimum && side <= p.maximum) ? size
        : fail("each side of the drawing area is " + p.minimum + " to " + p.maximum + " pixels");
    },
    count(text, fail, p) {
      const value = whole(text);
      if (value === null) return fail("it takes a whole number");
      if (value <= p.maximum) return value;
      notice.tell("ticks=" + text + " is more than a run takes; it runs " + p.maximum + " ticks.");
      return p.maximum;
    },
  };

  // The value of each parameter by its name: as given, or its default.
  function readAddress(search) {
    const byName = new Map(parameters.map((p) => [p.name, p]));
    const given = new Map();
    for (const [rawName, rawValue] of new URLSearchParams(search)) {
      const name = rawName.trim().toLowerCase();
      if (!byName.has(name)) {
        notice.ignore(rawName, rawValue, "the page knows only " + [...byName.keys()].join(", "));
      } else if (given.has(name)) {
        notice.ignore(rawName, rawValue, "it was given before, and the first one counts");
      } else {
        given.set(name, [rawName, rawValue]);
      }
    }
    const values = {};
    for (const p of parameters) {
      values[p.name] = p.default;
      if (!given.has(p.name)) continue;
      const [rawName, rawValue] = given.get(p.name);
      const value = readers[p.kind](rawValue.trim(), (why) => notice.ignore(rawName, rawValue, why), p);
      if (value !== undefined) values[p.name] = value;
    }
    return values;
  }
  return { readAddress };
});
