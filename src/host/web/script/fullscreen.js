// Full screen for the whole page, where the browser allows it.
define("fullscreen", [], () => {
  const heard = [];
  document.addEventListener("fullscreenchange", () => {
    for (const listener of heard) listener(document.fullscreenElement !== null);
  });
  return {
    toggle() {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
      } else if (document.documentElement.requestFullscreen) {
        document.documentElement.requestFullscreen().catch(() => {});
      }
    },
    // Calls listener with true on entering full screen, false on leaving it.
    onChange(listener) { heard.push(listener); },
  };
});
