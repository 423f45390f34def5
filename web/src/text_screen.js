// The terminal the dialogue is drawn on, as the page's own text. What the program and the line
// discipline write is small: text, line ends, the carriage return, the echo and erase of the
// line being edited ("\b \b"), a tab, and the clear. So the screen is held here as its lines
// and drawn as one element each, and the browser does the rest itself: it wraps each line at
// words (a word longer than a row is broken), selects and copies the text, zooms it, and
// reads it to a screen reader. A line is a line of the program's, however the screen wraps it,
// so a resize or a turned phone moves nothing but the wrapping.
//
// It is what xterm-pty's master draws on and takes its input from (write, onData, onResize),
// and it takes the keyboard through a text field of its own: keys that type no text become a
// terminal's bytes (terminal_keys.js), text comes as the text field gets it, from a key, an
// input method, an on-screen keyboard or an emoji panel, and a paste as the pasted text.
import { keySequence } from "./terminal_keys.js";

// Where the lines before the present screen stop being kept.
const scrollback = 1000;
// A paste's line ends go to the terminal as Enter does, as a terminal emulator sends them.
const pastedLineEnd = /\r\n|\n/g;

export class TextScreen {
  constructor() {
    // Each line as its characters (code points), one a column, as the line discipline counts
    // columns when it erases; the cursor's line and column.
    this.lines = [[]];
    this.row = 0;
    this.column = 0;
    // The start of an escape sequence that a write ended in.
    this.escape = "";
    this.decoder = new TextDecoder();
    this.dataListeners = new Set();
    this.resizeListeners = new Set();
    this.keyHandler = null;
    this.cols = 80;
    this.rows = 24;
    this.element = null;
    this.screen = null;
    this.textarea = null;
    // The lines drawn (their elements, first to last), and which have changed since.
    this.drawnLines = [];
    this.changed = new Set();
    this.removedAtStart = 0;
    this.atBottom = true;
    this.scrollAsked = false;
    this.composing = false;
    // A Mac's Alt is Option, which types characters.
    this.optionTypes = typeof navigator !== "undefined" && /Mac|iPhone|iPad/.test(navigator.platform ?? "");
  }

  // Draws the screen inside `element` and takes the keyboard there.
  open(element) {
    this.element = element;
    this.screen = document.createElement("div");
    this.screen.className = "screen";
    // Focusable, so that a click that selects text keeps the keys here (the copy keys above
    // all) without taking the selection away, as focusing the text field would.
    this.screen.tabIndex = -1;
    // What a screen reader finds and reads line by line, named for what it is.
    this.screen.setAttribute("role", "region");
    this.screen.setAttribute("aria-label", "Terminal screen");
    this.textarea = document.createElement("textarea");
    this.textarea.className = "screen-input";
    this.textarea.setAttribute("aria-label", "Terminal input");
    for (const [name, value] of [["autocapitalize", "off"], ["autocomplete", "off"],
      ["autocorrect", "off"], ["spellcheck", "false"], ["rows", "1"]]) {
      this.textarea.setAttribute(name, value);
    }
    this.measure = document.createElement("span");
    this.measure.className = "screen-measure";
    this.measure.setAttribute("aria-hidden", "true");
    this.measure.textContent = "0".repeat(32);
    // The text field before the screen: Tab from either goes on to what follows the terminal.
    element.append(this.textarea, this.screen, this.measure);

    this.screen.addEventListener("scroll", () => {
      const { scrollTop, clientHeight, scrollHeight } = this.screen;
      this.atBottom = scrollTop + clientHeight >= scrollHeight - 2;
    });
    // A click that selected nothing hands the keyboard back to the text field, as a click
    // into any terminal does; one that selected text leaves it selected to be copied.
    element.addEventListener("mouseup", () => {
      if (!this.hasSelection()) {
        this.focus();
      }
    });
    // The screen's text is selected to be copied, not dragged away. A press starts a new
    // selection, as in a terminal, where on a page a press on a selection and a move would
    // start a drag and drop of the text (which in WebKitGTK holds the keyboard until it is
    // dropped somewhere); a right click keeps the selection for the menu's Copy, Shift extends.
    this.screen.addEventListener("mousedown", (event) => {
      if (event.button === 0 && !event.shiftKey) {
        window.getSelection()?.removeAllRanges();
      }
    });
    this.screen.addEventListener("dragstart", (event) => event.preventDefault());
    // The copy event goes to what has the focus, the screen or the body.
    document.addEventListener("copy", (event) => this.copy(event));
    this.listenToKeys(this.textarea);
    this.listenToScreenKeys(this.screen);
    this.fit();
    new ResizeObserver(() => this.fit()).observe(element);
    this.draw();
  }

  // Whether the page's key handler leaves the key to the terminal.
  asked(event) {
    return this.keyHandler === null || this.keyHandler(event) !== false;
  }

  listenToKeys(textarea) {
    const asked = (event) => this.asked(event);
    textarea.addEventListener("keydown", (event) => {
      if (!asked(event) || event.isComposing || this.composing || event.keyCode === 229) {
        return;
      }
      const data = keySequence(event, this.optionTypes);
      if (data !== null) {
        event.preventDefault();
        this.send(data);
      }
    });
    textarea.addEventListener("keypress", asked);
    textarea.addEventListener("keyup", asked);
    textarea.addEventListener("beforeinput", (event) => {
      if (event.isComposing || this.composing) {
        return;
      }
      switch (event.inputType) {
        case "insertText":
        case "insertReplacementText":
          if (event.data) {
            event.preventDefault();
            this.send(event.data);
          }
          break;
        case "insertLineBreak":
        case "insertParagraph":
          event.preventDefault();
          this.send("\r");
          break;
        // An on-screen keyboard's Backspace, which comes with no key of its own.
        case "deleteContentBackward":
          event.preventDefault();
          this.send("\x7f");
          break;
        default:
          break;
      }
    });
    // What reached the text field all the same (a browser whose input could not be stopped)
    // is typed from here and taken out.
    textarea.addEventListener("input", (event) => {
      if (this.composing || event.isComposing) {
        return;
      }
      const left = textarea.value;
      textarea.value = "";
      if (left !== "") {
        this.send(left);
      }
    });
    textarea.addEventListener("compositionstart", () => { this.composing = true; });
    textarea.addEventListener("compositionend", (event) => {
      this.composing = false;
      textarea.value = "";
      if (event.data) {
        this.send(event.data);
      }
    });
    // The paste's text is taken here, whole, and kept out of the text field, where WebKit would
    // lay a megabyte out for seconds. A paste that brings no text is left alone: nothing here
    // stops a field from being pasted into.
    textarea.addEventListener("paste", (event) => {
      const text = event.clipboardData?.getData("text/plain") ?? "";
      if (text !== "") {
        event.preventDefault();
        this.send(text.replace(pastedLineEnd, "\r"));
      }
    });
  }

  // Keys pressed while the screen has the focus (after a click that selected text): the keys
  // that type no text as in the text field, a key that types text typed, and the focus back in
  // the text field for what comes after.
  listenToScreenKeys(screen) {
    const asked = (event) => this.asked(event);
    screen.addEventListener("keydown", (event) => {
      if (!asked(event)) {
        return;
      }
      const data = keySequence(event, this.optionTypes);
      if (data !== null) {
        event.preventDefault();
        this.send(data);
      } else if ([...event.key].length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey) {
        event.preventDefault();
        this.focus();
        this.send(event.key);
      }
    });
    screen.addEventListener("keypress", asked);
    screen.addEventListener("keyup", asked);
  }

  send(data) {
    this.scrollToEnd();
    for (const listener of this.dataListeners) {
      listener(data);
    }
  }

  onData(listener) {
    this.dataListeners.add(listener);
    return { dispose: () => this.dataListeners.delete(listener) };
  }

  // Nothing arrives as binary here: keys and pastes are text.
  onBinary() {
    return { dispose() {} };
  }

  onResize(listener) {
    this.resizeListeners.add(listener);
    return { dispose: () => this.resizeListeners.delete(listener) };
  }

  // `handler(event)` sees every keydown, keypress and keyup first; false keeps the key from
  // the terminal, and the browser's own action happens.
  attachCustomKeyEventHandler(handler) {
    this.keyHandler = handler;
  }

  focus() {
    this.textarea?.focus({ preventScroll: true });
  }

  // Whether text of the screen is selected.
  hasSelection() {
    const selection = window.getSelection();
    return Boolean(selection && !selection.isCollapsed && selection.rangeCount > 0 &&
      this.screen?.contains(selection.getRangeAt(0).commonAncestorContainer));
  }

  // A copy holds the program's lines as written, one a line, empty ones too (which a
  // browser's own copy of the selection leaves out), each line's trailing blanks left out.
  copy(event) {
    if (!this.hasSelection() || !event.clipboardData) {
      return;
    }
    const range = window.getSelection().getRangeAt(0);
    const start = this.position(range.startContainer, range.startOffset);
    let end = this.position(range.endContainer, range.endOffset);
    if (start === null || end === null) {
      return;
    }
    // A selection that ends where a line begins (a drag past a line's end, in WebKit) holds
    // nothing of that line, nor the line end before it.
    if (end.row > start.row && end.column === 0) {
      end = { row: end.row - 1, column: Infinity };
    }
    const parts = [];
    for (let row = start.row; row <= end.row; row += 1) {
      const text = this.drawnLines[row].textContent;
      parts.push(text.slice(row === start.row ? start.column : 0, row === end.row ? end.column : text.length)
        .trimEnd());
    }
    event.clipboardData.setData("text/plain", parts.join("\n"));
    event.preventDefault();
  }

  // A point of a selection as the line it is in and the characters of that line before it.
  position(node, offset) {
    const lines = this.drawnLines;
    if (node === this.screen) {
      return offset >= lines.length ? { row: lines.length - 1, column: Infinity } : { row: offset, column: 0 };
    }
    const line = (node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement)?.closest(".line");
    const row = line ? lines.indexOf(line) : -1;
    if (row < 0) {
      return null;
    }
    const before = document.createRange();
    before.selectNodeContents(line);
    before.setEnd(node, offset);
    return { row, column: before.toString().length };
  }

  // The columns and rows of the element at the screen's font: what the pseudo-terminal
  // reports as its size.
  fit() {
    if (!this.screen) {
      return;
    }
    const box = this.measure.getBoundingClientRect();
    const width = box.width / 32;
    const height = box.height;
    if (width <= 0 || height <= 0) {
      return;
    }
    // The element's whole box, so that a scroll bar that comes and goes changes nothing.
    const screen = this.screen.getBoundingClientRect();
    const cols = Math.max(2, Math.floor(screen.width / width));
    const rows = Math.max(1, Math.floor(screen.height / height));
    if (cols !== this.cols || rows !== this.rows) {
      this.cols = cols;
      this.rows = rows;
      for (const listener of this.resizeListeners) {
        listener({ cols, rows });
      }
    }
    this.scrollToEnd();
  }

  // Empties the screen, as a terminal's reset does.
  reset() {
    this.clear();
    this.escape = "";
    this.decoder = new TextDecoder();
    this.draw();
  }

  clear() {
    this.removedAtStart += this.lines.length;
    this.lines = [[]];
    this.row = 0;
    this.column = 0;
    this.changed.add(0);
  }

  // `data`: text, or bytes of UTF-8. `callback` once it is on the screen.
  write(data, callback) {
    const text = typeof data === "string" ? data : this.decoder.decode(
      data instanceof Uint8Array ? data : Uint8Array.from(data), { stream: true });
    this.interpret(this.escape + text);
    this.draw();
    if (callback) {
      queueMicrotask(callback);
    }
  }

  interpret(text) {
    this.escape = "";
    let at = 0;
    while (at < text.length) {
      const code = text.codePointAt(at);
      const character = String.fromCodePoint(code);
      if (code === 0x1b) {
        // eslint-disable-next-line no-control-regex -- ESC is what it looks for
        const found = /^\x1b(?:\[[0-?]*[ -/]*[@-~]|[^[])/.exec(text.slice(at, at + 64));
        if (!found) {
          // Cut by the end of this write: the rest comes with the next.
          if (text.length - at < 64) {
            this.escape = text.slice(at);
            return;
          }
          at += 1;
          continue;
        }
        this.sequence(found[0]);
        at += found[0].length;
        continue;
      }
      at += character.length;
      if (character === "\r") {
        this.column = 0;
      } else if (character === "\n") {
        this.nextLine();
      } else if (character === "\b") {
        this.column = Math.max(0, this.column - 1);
      } else if (character === "\t") {
        this.column = (Math.floor(this.column / 8) + 1) * 8;
      } else if (code >= 0x20 && code !== 0x7f && !(code >= 0x80 && code < 0xa0)) {
        this.put(character);
      }
    }
  }

  // Of the control sequences only what the dialogue writes does anything: the clear (the
  // cursor home, the screen and the scroll-back erased), the line erased from the cursor on,
  // and a reset. Colours and the like are nothing on this screen.
  sequence(sequence) {
    const final = sequence[sequence.length - 1];
    if (sequence === "\x1bc") {
      this.clear();
    } else if (sequence[1] !== "[") {
      // Nothing else of ESC and one character.
    } else if (final === "J" && (sequence.endsWith("[2J") || sequence.endsWith("[3J"))) {
      this.clear();
    } else if (final === "H") {
      this.column = 0;
    } else if (final === "K" && (sequence === "\x1b[K" || sequence === "\x1b[0K")) {
      this.lines[this.row].length = Math.min(this.lines[this.row].length, this.column);
      this.changed.add(this.row);
    }
  }

  put(character) {
    const line = this.lines[this.row];
    while (line.length < this.column) {
      line.push(" ");
    }
    line[this.column] = character;
    this.column += 1;
    this.changed.add(this.row);
  }

  nextLine() {
    this.changed.add(this.row);
    this.row += 1;
    if (this.row === this.lines.length) {
      this.lines.push([]);
    }
    this.changed.add(this.row);
    const over = this.lines.length - (scrollback + this.rows);
    if (over > 0) {
      this.lines.splice(0, over);
      this.row -= over;
      this.removedAtStart += over;
      this.changed = new Set([...this.changed].map((row) => row - over).filter((row) => row >= 0));
    }
  }

  // Puts what changed on the page: the lines gone from the start taken away, the changed and
  // the new drawn, the cursor where it is now.
  draw() {
    if (!this.screen) {
      return;
    }
    const drawn = this.drawnLines;
    if (this.removedAtStart > 0) {
      for (const element of drawn.splice(0, Math.min(this.removedAtStart, drawn.length))) {
        element.remove();
      }
      this.removedAtStart = 0;
    }
    while (drawn.length > this.lines.length) {
      drawn.pop().remove();
    }
    while (drawn.length < this.lines.length) {
      const element = document.createElement("div");
      element.className = "line";
      this.screen.append(element);
      this.changed.add(drawn.length);
      drawn.push(element);
    }
    if (this.cursorRow !== undefined && this.cursorRow < drawn.length) {
      this.changed.add(this.cursorRow);
    }
    this.changed.add(this.row);
    for (const row of this.changed) {
      if (row < drawn.length) {
        this.drawLine(row);
      }
    }
    this.changed.clear();
    this.cursorRow = this.row;
    this.scrollToEnd(false);
  }

  drawLine(row) {
    const element = this.drawnLines[row];
    const line = this.lines[row];
    if (row !== this.row) {
      element.textContent = line.join("").trimEnd();
      return;
    }
    // The cursor's line keeps its blanks up to the cursor, which stands on the character
    // under it (or a blank past the end).
    const before = line.slice(0, this.column).join("");
    const cursor = document.createElement("span");
    cursor.className = "cursor";
    cursor.textContent = line[this.column] ?? " ";
    const after = line.slice(this.column + 1).join("").trimEnd();
    element.replaceChildren(before, cursor, after);
  }

  // Keeps the last line in view when new text comes, unless the player has scrolled up to
  // read (a key they type brings them back: `force`).
  scrollToEnd(force = true) {
    if (force) {
      this.atBottom = true;
    }
    if (!this.atBottom || this.scrollAsked || !this.screen) {
      return;
    }
    this.scrollAsked = true;
    requestAnimationFrame(() => {
      this.scrollAsked = false;
      if (this.atBottom) {
        this.screen.scrollTop = this.screen.scrollHeight;
      }
    });
  }

  // The screen as a person reads it: its lines, trailing blanks cut, the empty lines under the
  // text left out.
  text() {
    const lines = this.lines.map((line) => line.join("").trimEnd());
    while (lines.length > 0 && lines[lines.length - 1] === "") {
      lines.pop();
    }
    return lines.join("\n");
  }
}
