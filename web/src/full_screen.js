// Alt+Enter toggles the page's full screen, as it toggles a console window's, and is no key
// for the program.
export function addFullScreenKey(terminal) {
  terminal.attachCustomKeyEventHandler((event) => {
    if (event.key === "Enter" && event.altKey) {
      if (event.type === "keydown") {
        toggleFullScreen();
      }
      return false;
    }
    return true;
  });
}

function toggleFullScreen() {
  const request = document.fullscreenElement
    ? document.exitFullscreen()
    : document.documentElement.requestFullscreen();
  if (request) {
    request.catch(() => {});
  }
}
