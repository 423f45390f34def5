// In screen reader mode xterm.js takes typed text from the key events alone, and drops text
// that comes with no key press: an emoji panel's, an input method's commit without a
// composition. That text is typed here; text that a key press brings is xterm.js's.
export function typeTextWithoutKeyPress(terminal, type) {
  let keyDown = false;
  terminal.textarea.addEventListener("keydown", () => { keyDown = true; }, true);
  terminal.textarea.addEventListener("keyup", () => { keyDown = false; }, true);
  terminal.textarea.addEventListener("input", (event) => {
    if (event.inputType === "insertText" && event.data && !event.isComposing && !keyDown) {
      type(event.data);
    }
  });
}
