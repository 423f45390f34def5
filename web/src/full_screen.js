// Alt+Enter toggles the page's full screen, as it toggles a console window's, and is no key
// for the program. Where a browser has no Fullscreen API (Safari on an iPhone) it does
// nothing; older iPads have it with the webkit prefix only.
export function addFullScreenKey(page) {
  page.addKeyHandler((event) => {
    if (event.key === "Enter" && event.altKey) {
      if (event.type === "keydown") {
        toggleFullScreen();
      }
      return false;
    }
    return true;
  });
}

// Whether the browser can show the page full screen at all.
export function fullScreenAvailable() {
  return Boolean(document.fullscreenEnabled ?? document.webkitFullscreenEnabled);
}

// Whether the page is shown full screen now.
export function inFullScreen() {
  return Boolean(document.fullscreenElement ?? document.webkitFullscreenElement);
}

export function toggleFullScreen() {
  const root = document.documentElement;
  const shown = document.fullscreenElement ?? document.webkitFullscreenElement ?? null;
  const toggle = shown
    ? document.exitFullscreen ?? document.webkitExitFullscreen
    : root.requestFullscreen ?? root.webkitRequestFullscreen;
  if (typeof toggle !== "function") {
    return;
  }
  try {
    // The standard API answers with a promise, refused when the browser says no; the
    // prefixed one with nothing.
    Promise.resolve(toggle.call(shown ? document : root)).catch(() => {});
  } catch {
    // Refused at once (not allowed here): the page stays as it is.
  }
}
