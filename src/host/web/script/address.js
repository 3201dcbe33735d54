  // The address's parameters. Names and words are taken in any case, with
  // blanks around them; whatever cannot be used is named in the console with
  // the reason, and the page goes on without it.
  function ignoreParameter(name, value, why) {
    console.warn("Ondelis: the address parameter " + name + "=" + value + " is ignored: " + why + ".");
  }
  // The words a choice takes in the address besides its own two.
  const otherWords = { linear: ["lin"], log: ["logarithm", "logarithmic"] };
  function readParameters(search) {
    const known = ["term", ...settingRows.map((row) => row.address), "size", "ticks", "controls"];
    const given = new Map();
    for (const [rawName, rawValue] of new URLSearchParams(search)) {
      const name = rawName.trim().toLowerCase();
      const value = rawValue.trim();
      if (!known.includes(name)) {
        ignoreParameter(rawName, rawValue, "the page knows only " + known.join(", "));
      } else if (given.has(name)) {
        ignoreParameter(rawName, rawValue, "it was given before, and the first one counts");
      } else {
        given.set(name, value);
      }
    }
    // Each returns the value it makes of the text, or undefined after saying
    // why it cannot.
    const read = (name, parse) => given.has(name) ? parse(given.get(name), (why) => {
      ignoreParameter(name, given.get(name), why);
      return undefined;
    }) : undefined;
    const whole = (text) => /^\+?\d+$/.test(text) ? Number(text) : null;
    const yesNo = (text, fail) => {
      if (/^(1|true|yes|on)$/i.test(text)) return true;
      if (/^(0|false|no|off)$/i.test(text)) return false;
      return fail("it takes 1, true, yes or on, or 0, false, no or off");
    };
    // A setting's value by its kind: a choice or a flag as true or false, a
    // whole number in its range, a text as it is (the core checks it).
    const settingValue = {
      choice: (row) => (text, fail) => {
        const says = (word) => [word, ...(otherWords[word] || [])].includes(text.toLowerCase());
        if (says(row.on)) return true;
        if (says(row.off)) return false;
        return fail("it takes " + row.on + " or " + row.off);
      },
      flag: () => yesNo,
      whole: (row) => (text, fail) => {
        const value = whole(text);
        return value !== null && value >= row.minimum && value <= row.maximum ? value
          : fail("it takes a whole number from " + row.minimum + " to " + row.maximum);
      },
      text: () => (text) => text,
    };
    const settings = {};
    for (const row of settingRows) settings[row.address] = read(row.address, settingValue[row.kind](row));
    return {
      term: read("term", (text, fail) => {
        const term = whole(text);
        return term !== null && term < termCount ? term
          : fail("the terms are numbered 0 to " + (termCount - 1) + ", so a random one begins");
      }),
      settings,
      size: read("size", (text, fail) => {
        const match = /^(\d+)\s*[x×*]\s*(\d+)$/i.exec(text);
        if (!match) return fail("a size is written WxH, for example 800x600");
        const size = [Number(match[1]), Number(match[2])];
        return size.every((side) => side >= 1 && side <= maxSide) ? size
          : fail("each side of the drawing area is 1 to " + maxSide + " pixels");
      }),
      ticks: read("ticks", (text, fail) => {
        const ticks = whole(text);
        if (ticks === null) return fail("it takes a whole number of ticks");
        if (ticks <= maxTicks) return ticks;
        console.warn("Ondelis: ticks=" + text + " is more than a run takes; it runs " + maxTicks + " ticks.");
        return maxTicks;
      }),
      controls: read("controls", yesNo),
    };
  }
  function parseCount(text) {
    return /^\d{1,15}$/.test(text || "") ? Number(text) : null;
  }

  const params = readParameters(location.search);
  // The term, and each setting by its address name: a choice or a flag as
  // true or false, a number, or a text as typed.
  const settings = { term: params.term !== undefined ? params.term : -1 };
  const isSwitch = (row) => row.kind === "choice" || row.kind === "flag";
  for (const row of settingRows) {
    const given = params.settings[row.address];
    settings[row.address] = given !== undefined ? given : isSwitch(row) ? row.default !== 0 : row.default;
  }
  let fixedSize = params.size || null;
  const tickLimit = params.ticks !== undefined ? params.ticks : null;
  const showControls = params.controls !== false;
