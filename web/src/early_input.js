// What is typed before the program is ready: keys, taps on the first screen and the on-screen
// keys, kept in the order they came and handed to the page once it runs the program
// (handTo); from then until the program first waits for input, when the terminal has the
// focus, what comes is passed on as it comes. The keys are those that type the same on every
// keyboard; the rest (arrows, function keys, chords with Ctrl, Alt or Meta) is the browser's.
import { isTap, tapStart } from "./tap.js";

const keyText = { Enter: "\r", Backspace: "\x7f" };

export class EarlyInput {
  constructor(document) {
    this.document = document;
    // What came, in order: texts typed, and null for a tap (judged where the program reads
    // it: a key at a pause, nothing at a prompt).
    this.kept = [];
    this.give = (text) => this.kept.push(text);
    this.handedOver = false;
    this.pressedAt = null;
    this.listeners = [
      ["keydown", (event) => this.keyDown(event)],
      ["mousedown", (event) => this.mouseDown(event)],
      ["mouseup", (event) => this.mouseUp(event)],
      ["click", (event) => this.click(event)],
    ];
    for (const [name, listener] of this.listeners) {
      document.addEventListener(name, listener, true);
    }
  }

  keyDown(event) {
    const document = this.document;
    // Keys for the terminal's own text field, or a button's, are theirs.
    if (event.target !== document.body && event.target !== document.documentElement) {
      return;
    }
    if (event.ctrlKey || event.altKey || event.metaKey || event.isComposing) {
      return;
    }
    const text = event.key.length === 1 ? event.key : keyText[event.key];
    if (text !== undefined) {
      // As the terminal does with a key it types: no quick find, no scrolling.
      event.preventDefault();
      this.give(text);
    }
  }

  mouseDown(event) {
    this.pressedAt = null;
    if (event.target.closest?.("button[data-key]")) {
      // As onscreen_keys.js does: the on-screen keys never take the focus from the keyboard.
      event.preventDefault();
    } else if (event.target.closest?.("#terminal")) {
      this.pressedAt = tapStart(event);
    }
  }

  mouseUp(event) {
    const tapped = isTap(this.pressedAt, event);
    this.pressedAt = null;
    if (tapped) {
      this.give(null);
    }
  }

  click(event) {
    const button = event.target.closest?.("button[data-key]");
    if (!button || button.disabled) {
      return;
    }
    // Once handed over, the on-screen keys type through the page (onscreen_keys.js).
    if (!this.handedOver) {
      const name = button.getAttribute("aria-label") ?? button.textContent;
      this.give(keyText[name] ?? name);
    }
  }

  // `page` runs the program now: what was kept goes to it, and what comes until the
  // program first waits for input.
  handTo(page) {
    this.handedOver = true;
    this.give = (text) => (text === null ? page.tap() : page.type(text));
    for (const text of this.kept.splice(0)) {
      this.give(text);
    }
    let waited = false;
    page.observe({
      waiting: () => {
        if (!waited) {
          waited = true;
          this.stop();
        }
      },
    });
  }

  stop() {
    for (const [name, listener] of this.listeners) {
      this.document.removeEventListener(name, listener, true);
    }
  }
}
