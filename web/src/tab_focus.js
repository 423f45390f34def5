// Tab and Shift+Tab move the focus on from the terminal, as from any field of a page, to the
// on-screen keys and Play again: the program never asks for a tab, and Shift+Tab's
// "ESC [ Z" in an answer would make it another answer. Stopped before the terminal sees them,
// so that the browser moves the focus.
export function letTabMoveFocus(terminalElement) {
  terminalElement.addEventListener("keydown", (event) => {
    if (event.key === "Tab" && !event.ctrlKey && !event.altKey && !event.metaKey) {
      event.stopPropagation();
    }
  }, true);
}
