// One run of the program behind a pseudo-terminal: xterm-pty's line discipline stands between
// the keyboard and the program as a terminal's does (echo, Backspace, Ctrl-U, a line handed
// over on Enter; at a pause, raw keys), and the program awaits its input from here without
// holding the browser's main thread.
//
// xterm-pty is used without its Emscripten integration, which patches the runtime's internals
// of a newer Emscripten, and without its worker mode, which needs SharedArrayBuffer and so a
// page served with cross-origin isolation headers: a file opened from disk has none.
import { openpty, Flags } from "xterm-pty";

// As a Linux terminal does: a line being edited holds at most this many bytes, and what is
// typed past it is dropped until Enter or an erase, so that a pasted megabyte without a line
// end cannot grow the line without bound.
export const longestLine = 4095;
// A paste is handed to the line discipline in pieces, giving the browser the main thread
// between them.
const pieceOfInput = 4096;
const lineEnd = 10;
// What a terminal does on "\x1b[H\x1b[2J\x1b[3J": the screen and the scroll-back erased.
export const clearSequence = "\x1b[H\x1b[2J\x1b[3J";

export class PtySession {
  // `events`: what the page learns of the run, each optional: output(bytes) for every write
  // of the program, clear() for every clear, waiting() each time the program waits for input
  // with nothing to read.
  constructor(events = {}) {
    const { master, slave } = openpty();
    this.master = master;
    this.slave = slave;
    this.events = events;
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
    this.pending = [];
    this.feeding = false;
    this.waitingForInput = false;
    this.blockingWaits = 0;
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

  // The master side draws on `terminal` (an xterm.js Terminal); its input side is the page's,
  // through input() below.
  attach(terminal) {
    this.master.activate({
      write: (data, callback) => terminal.write(data, callback),
      onData: () => ({ dispose() {} }),
      onBinary: () => ({ dispose() {} }),
      onResize: (listener) => terminal.onResize(listener),
    });
  }

  dispose() {
    this.master.dispose();
  }

  // What the keyboard, a paste or an on-screen key types.
  input(text) {
    if (this.finished) {
      return;
    }
    this.pending.push(new TextEncoder().encode(text));
    if (!this.feeding) {
      this.feeding = true;
      this.feed();
    }
  }

  feed() {
    let budget = pieceOfInput;
    while (this.pending.length > 0 && budget > 0) {
      const bytes = this.pending[0];
      const piece = bytes.subarray(0, budget);
      this.pending[0] = bytes.subarray(piece.length);
      if (this.pending[0].length === 0) {
        this.pending.shift();
      }
      budget -= piece.length;
      for (const byte of piece) {
        this.give(byte);
      }
    }
    if (this.pending.length > 0) {
      setTimeout(() => this.feed(), 0);
    } else {
      this.feeding = false;
    }
  }

  give(byte) {
    const ldisc = this.slave.ldisc;
    if (!this.inKeyMode && ldisc.toUpperBuf.length >= longestLine && byte >= 0x20 && byte !== 0x7f) {
      return;
    }
    ldisc.writeFromLower([byte]);
  }

  // The line being edited, as the discipline holds it: what Enter would hand over.
  lineBeingEdited() {
    return Uint8Array.from(this.slave.ldisc.toUpperBuf);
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

  // Whether anything typed waits: in the line being edited, or handed over and not read.
  inputPending() {
    return this.slave.readable || this.queue.length > this.queueStart ||
      this.slave.ldisc.toUpperBuf.length > 0;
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
    this.inKeyMode = on;
    this.slave.ioctl("TCSETS", on ? this.keys : this.editing);
    if (on) {
      // A line begun before the pause is for it to read now, as a terminal hands it over when
      // its editing ends.
      this.slave.ldisc.writeFromLower([]);
    }
  }

  async clear() {
    this.events.clear?.();
    this.slave.write(clearSequence);
  }
}
