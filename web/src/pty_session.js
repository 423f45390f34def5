// One run of the program behind a pseudo-terminal: xterm-pty's line discipline stands between
// the keyboard and the program as a terminal's does (echo, Backspace, Ctrl-U, a line handed
// over on Enter; at a pause, raw keys), and the program awaits its input from here without
// holding the browser's main thread.
//
// What is typed is judged where the program reads it, not when it is typed: it waits here, as
// typed, until the program asks, and goes to the discipline in the mode the program is in
// then. At a prompt the discipline gets what a line may hold (line_keys.js) up to one line end
// at a time, so that a paste that runs on through a pause and the prompts after it leaves in
// each answer only what could have been typed there; a pause gets one key, and the rest of a
// paste waits for the prompt after it.
//
// Only xterm-pty's public interface is used: the master is given a terminal of ours, whose
// data listener is how input reaches the discipline, and the line being edited is kept here
// beside the discipline's (tests/web/pty_session_test.mjs checks that the two agree).
//
// xterm-pty is used without its Emscripten integration, which patches the runtime's internals
// of a newer Emscripten, and without its worker mode, which needs SharedArrayBuffer and so a
// page served with cross-origin isolation headers: a file opened from disk has none.
import { openpty, Flags } from "xterm-pty";
import { linePieces, keyForPause, fromLineEnd } from "./line_keys.js";

// As a Linux terminal does: a line being edited holds at most this many bytes, and what is
// typed past it is dropped until Enter or an erase, so that a pasted megabyte without a line
// end cannot grow the line without bound.
export const longestLine = 4095;
// A paste is handed to the line discipline in pieces, giving the browser the main thread
// between them.
const pieceOfInput = 4096;
const lineEnd = 10;
const carriageReturn = 13;
const erase = 0x7f;
const eraseLine = 0x15;
const eraseWord = 0x17;
const endOfFile = 0x04;
const interrupt = 0x03;
const quit = 0x1c;
// What a terminal does on "\x1b[H\x1b[2J\x1b[3J": the screen and the scroll-back erased.
export const clearSequence = "\x1b[H\x1b[2J\x1b[3J";

const encoder = new TextEncoder();
// A word, for Ctrl-W, as the discipline takes one.
const isWordByte = (byte) => (byte >= 0x30 && byte <= 0x39) || (byte >= 0x41 && byte <= 0x5a) ||
  byte === 0x5f || (byte >= 0x61 && byte <= 0x7a);
const isContinuationByte = (byte) => (byte & 0xc0) === 0x80;

export class PtySession {
  // `events`: what the page learns of the run, each optional: output(bytes) for every write
  // of the program, clear() for every clear, waiting() each time the program waits for input
  // with nothing to read.
  constructor(events = {}) {
    const { master, slave } = openpty();
    this.master = master;
    this.slave = slave;
    this.events = events;
    this.screen = null;
    this.toDiscipline = null;
    master.activate({
      write: (data, callback) => (this.screen ? this.screen.write(data, callback) : callback?.()),
      onData: (listener) => {
        this.toDiscipline = listener;
        return { dispose() {} };
      },
      onBinary: () => ({ dispose() {} }),
      onResize: (listener) => {
        this.resized = listener;
        return { dispose() {} };
      },
    });
    if (typeof this.toDiscipline !== "function") {
      throw new Error("xterm-pty's master no longer takes its input from the terminal's onData");
    }
    // The discipline's own termios as the run starts: the editing mode to go back to.
    // Ctrl-S would stop the output until Ctrl-Q, which nobody knows to press in a page.
    const found = slave.ioctl("TCGETS");
    this.editing = { ...found, iflag: found.iflag & ~Flags.IXON, cc: [...found.cc] };
    this.keys = {
      ...this.editing,
      lflag: this.editing.lflag & ~(Flags.ICANON | Flags.ECHO),
      cc: [...this.editing.cc],
    };
    slave.ioctl("TCSETS", this.editing);
    this.inKeyMode = false;
    this.inputEnded = false;
    // Set once the program has returned: nobody reads any more.
    this.finished = false;
    this.waiter = null;
    // What was typed and not judged yet: { text, oneKey } in the order it came, oneKey when
    // it is one key press as the keyboard or an on-screen key sends it.
    this.typed = [];
    // What has been judged and goes to the discipline in pieces: text, and whether raw (at a
    // pause) or judged for a line.
    this.current = null;
    // Whether the present pause has had its key.
    this.keyGiven = false;
    this.feeding = false;
    this.waitingForInput = false;
    this.blockingWaits = 0;
    // The line being edited, as the discipline holds it: what Enter would hand over.
    this.line = [];
    // What the line discipline has handed over and the program has not read yet.
    this.queue = [];
    this.queueStart = 0;
    slave.onReadable(() => this.wake());
    // Ctrl-C and Ctrl-\ end a program as on a terminal; Ctrl-Z has no shell to go back to.
    slave.onSignal((signal) => {
      if (signal === "SIGINT" || signal === "SIGQUIT") {
        this.inputEnded = true;
        this.wake();
      }
    });
  }

  // The master side draws on `terminal` (text_screen.js) and takes its keys.
  attach(terminal) {
    this.screen = terminal;
    this.resizing = terminal.onResize(({ cols, rows }) => this.resized?.({ cols, rows }));
  }

  dispose() {
    this.master.dispose();
    this.resizing?.dispose();
    this.screen = null;
  }

  // What the keyboard, a paste or an on-screen key types: `oneKey` when it is one key press.
  input(text, oneKey = false) {
    if (this.finished || text === "") {
      return;
    }
    this.typed.push({ text, oneKey });
    this.pump();
  }

  // A tap on the screen given before the program could read it: a key (Enter) if the program
  // reads it at a pause, nothing at a prompt.
  tap() {
    if (!this.finished) {
      this.typed.push({ text: "\r", oneKey: true, tap: true });
      this.pump();
    }
  }

  // Whether what waits may go to the discipline now: at a prompt while the program waits for
  // a line (one line at a time, for the mode may change after it), at a pause its one key.
  mayFeed() {
    if (this.finished) {
      return false;
    }
    if (this.inKeyMode) {
      return (this.current !== null && this.current.raw) || !this.keyGiven;
    }
    return this.waiter !== null;
  }

  pump() {
    if (!this.feeding) {
      this.feeding = true;
      this.feed();
    }
  }

  feed() {
    let budget = pieceOfInput;
    while (budget > 0 && this.mayFeed()) {
      if (this.current === null && !this.judgeNext()) {
        break;
      }
      const { text, raw, pasted } = this.current;
      let end = Math.min(budget, text.length);
      // Not between the two halves of a character outside the Basic Multilingual Plane.
      if (end < text.length && end > 0 && /[\ud800-\udbff]/.test(text[end - 1])) {
        end -= 1;
      }
      const piece = text.slice(0, end || 1);
      this.current.text = text.slice(piece.length);
      if (this.current.text === "") {
        this.current = null;
      }
      budget -= piece.length;
      if (raw) {
        this.toDiscipline(piece);
      } else {
        // One hand-over per piece: the discipline echoes a piece at once, not byte by byte.
        const bytes = [];
        for (const byte of encoder.encode(piece)) {
          if (this.keep(byte, pasted)) {
            bytes.push(byte);
          }
        }
        this.toDiscipline(bytes);
      }
    }
    if (this.mayFeed() && (this.current !== null || this.typed.length > 0)) {
      setTimeout(() => this.feed(), 0);
    } else {
      this.feeding = false;
    }
  }

  // Takes the next text to give the discipline from what was typed, judged for the mode the
  // program is in now; false when nothing waits.
  judgeNext() {
    while (this.typed.length > 0) {
      const next = this.typed[0];
      const { oneKey } = next;
      if (this.inKeyMode) {
        const { key, rest } = keyForPause(next.text, oneKey);
        this.leaveInTyped(next, rest);
        if (key !== "") {
          this.keyGiven = true;
          this.current = { text: key, raw: true };
          return true;
        }
      } else if (next.tap) {
        this.typed.shift();
      } else {
        if (!oneKey && this.line.length >= longestLine) {
          // Nothing of a paste goes into a full line but its end: no need to judge the rest.
          next.text = fromLineEnd(next.text);
          if (next.text === "") {
            this.typed.shift();
            continue;
          }
        }
        const { line, rest } = linePieces(next.text, oneKey, pieceOfInput);
        this.leaveInTyped(next, rest);
        if (line !== "") {
          this.current = { text: line, raw: false, pasted: !oneKey };
          return true;
        }
      }
    }
    return false;
  }

  // The first of what was typed keeps only what is left of it once a piece is taken; a rest is
  // part of a longer text, never a key press of its own.
  leaveInTyped(next, rest) {
    if (rest === "") {
      this.typed.shift();
    } else {
      next.text = rest;
      next.oneKey = false;
    }
  }

  // Whether one byte of a judged line goes to the discipline, with the line being edited kept
  // beside it; `pasted` when it comes from text longer than one key.
  keep(byte, pasted) {
    const line = this.line;
    if (byte === carriageReturn || byte === lineEnd) {
      // An empty line answers nothing (the program skips white space), and a paste's run of
      // them would only push the question off the screen: a paste's are left out.
      if (line.length === 0 && pasted) {
        return false;
      }
      line.length = 0;
    } else if (byte === erase) {
      let at = line.length - 1;
      while (at > 0 && isContinuationByte(line[at])) {
        at -= 1;
      }
      line.length = Math.max(0, at);
    } else if (byte === eraseWord) {
      // Back over what is no word, then over the word, a character at a time.
      let cut = line.length;
      let inWord = false;
      for (let at = line.length - 1; at >= 0; at -= 1) {
        if (isContinuationByte(line[at])) {
          continue;
        }
        if (isWordByte(line[at])) {
          inWord = true;
        } else if (inWord) {
          break;
        }
        cut = at;
      }
      line.length = cut;
    } else if (byte === eraseLine || byte === endOfFile || byte === interrupt || byte === quit) {
      line.length = 0;
    } else if (line.length >= longestLine) {
      return false;
    } else {
      line.push(byte);
    }
    return true;
  }

  // The line being edited, as the discipline holds it: what Enter would hand over.
  lineBeingEdited() {
    return Uint8Array.from(this.line);
  }

  // Takes what the line discipline has handed over; returns how many bytes that was.
  moveInput() {
    if (!this.slave.readable) {
      return 0;
    }
    const bytes = this.slave.read();
    for (const byte of bytes) {
      this.queue.push(byte);
    }
    return bytes.length;
  }

  // The next bytes for the program, at most `size`: in the editing mode one line at most, as a
  // terminal's read gives, so that lines typed ahead wait for later reads (and for the pauses,
  // which take keys from what the terminal holds). null when there are none.
  takeInput(size) {
    this.moveInput();
    const available = this.queue.length - this.queueStart;
    if (available === 0) {
      return null;
    }
    let count = Math.min(size, available);
    if (!this.inKeyMode) {
      const end = this.queue.indexOf(lineEnd, this.queueStart);
      if (end >= 0 && end - this.queueStart < count) {
        count = end - this.queueStart + 1;
      }
    }
    const bytes = Uint8Array.from(this.queue.slice(this.queueStart, this.queueStart + count));
    this.queueStart += count;
    if (this.queueStart === this.queue.length) {
      this.queue = [];
      this.queueStart = 0;
    }
    return bytes;
  }

  // Whether anything typed waits: not yet judged, in the line being edited, or handed over
  // and not read.
  inputPending() {
    return this.typed.length > 0 || this.current !== null || this.slave.readable ||
      this.queue.length > this.queueStart || this.line.length > 0;
  }

  wake() {
    // In the editing mode, a hand-over of nothing is the discipline's end of input: Ctrl-D at
    // the start of a line. Whatever was handed over before it is read first.
    if (this.moveInput() === 0 && !this.inKeyMode) {
      this.inputEnded = true;
    }
    if (this.waiter) {
      this.waiter();
    }
  }

  // The program's side, as the device's JavaScript library calls it: see device_library.js.
  write(bytes) {
    this.events.output?.(bytes);
    this.slave.write(Array.from(bytes));
  }

  read(size, waitMilliseconds) {
    return new Promise((resolve) => {
      const attempt = () => {
        const bytes = this.takeInput(size);
        if (bytes !== null) {
          return bytes;
        }
        return this.inputEnded ? null : undefined;
      };
      const now = attempt();
      if (now !== undefined) {
        resolve(now);
        return;
      }
      let timer = null;
      const done = (result) => {
        this.waiter = null;
        this.waitingForInput = false;
        if (timer !== null) {
          clearTimeout(timer);
        }
        resolve(result);
      };
      this.waiter = () => {
        const result = attempt();
        if (result !== undefined) {
          done(result);
        }
      };
      // What was typed ahead goes to the discipline now, judged for this read.
      this.pump();
      if (this.waiter === null) {
        return;
      }
      if (waitMilliseconds >= 0) {
        timer = setTimeout(() => done(new Uint8Array(0)), waitMilliseconds);
      } else {
        this.waitingForInput = true;
        this.blockingWaits += 1;
        this.events.waiting?.();
      }
    });
  }

  setKeyMode(on) {
    if (!on && this.inKeyMode) {
      // What the pause's key brought with it and the program did not take waits for the
      // prompt after it, to be judged there.
      this.moveInput();
      const left = this.queue.slice(this.queueStart);
      this.queue = [];
      this.queueStart = 0;
      const unread = new TextDecoder().decode(Uint8Array.from(left)) +
        (this.current !== null && this.current.raw ? this.current.text : "");
      this.current = null;
      if (unread !== "") {
        this.typed.unshift({ text: unread, oneKey: false });
      }
    }
    this.inKeyMode = on;
    this.keyGiven = false;
    this.slave.ioctl("TCSETS", on ? this.keys : this.editing);
    if (on && this.line.length > 0) {
      // A line begun before the pause is for it to read now, as a terminal hands it over when
      // its editing ends.
      this.line.length = 0;
      this.toDiscipline([]);
    }
  }

  async clear() {
    this.events.clear?.();
    this.slave.write(clearSequence);
  }
}
