  // The address's parameters. Names and words are taken in any case, with
  // blanks around them; whatever cannot be used is named in the console with
  // the reason, and the page goes on without it.
  function ignoreParameter(name, value, why) {
    console.warn("Ondelis: the address parameter " + name + "=" + value + " is ignored: " + why + ".");
  }
  function readParameters(search) {
    const known = ["term", "scale", "enlarge", "defocus", "aberration", "captions", "optics", "size", "ticks",
                   "controls"];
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
    return {
      term: read("term", (text, fail) => {
        const term = whole(text);
        return term !== null && term < termCount ? term
          : fail("the terms are numbered 0 to " + (termCount - 1) + ", so a random one begins");
      }),
      linear: read("scale", (text, fail) => {
        if (/^lin(ear)?$/i.test(text)) return true;
        if (/^log(arithm(ic)?)?$/i.test(text)) return false;
        return fail("the scale is linear or log");
      }),
      enlarge: read("enlarge", (text, fail) => {
        const enlarge = whole(text);
        return enlarge !== null && enlarge >= core.enlargeMinimum() ? enlarge
          : fail("the enlarge factor is a whole number of tenths, " + core.enlargeMinimum() + " or more");
      }),
      defocus: read("defocus", (text) => text),
      aberration: read("aberration", (text) => text),
      captions: read("captions", yesNo),
      exact: read("optics", (text, fail) => {
        if (/^exact$/i.test(text)) return true;
        if (/^defined$/i.test(text)) return false;
        return fail("the optics are exact or defined");
      }),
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
  const settings = {
    term: params.term !== undefined ? params.term : -1,
    linear: params.linear === true,
    // The core puts in the defaults for what is missing or out of range.
    enlarge: params.enlarge !== undefined ? params.enlarge : 0,
    captions: params.captions !== false,
    exact: params.exact === true,
    defocus: params.defocus !== undefined ? params.defocus : "",
    aberration: params.aberration !== undefined ? params.aberration : "",
  };
  let fixedSize = params.size || null;
  const tickLimit = params.ticks !== undefined ? params.ticks : null;
  const showControls = params.controls !== false;
