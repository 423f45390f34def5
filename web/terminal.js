// The web page's console: xterm.js draws the screens, xterm-pty's line discipline stands
// between the keyboard and the program as a terminal's does (echo, Backspace, Ctrl-U, a line
// handed over on Enter; at a pause, raw keys), and the program (dice.js, made by Emscripten
// from the same C++ sources as every other build) awaits its input from here without
// holding the browser's main thread.
//
// xterm-pty is used without its Emscripten integration, which patches the runtime's
// internals of a newer Emscripten, and without its worker mode, which needs
// SharedArrayBuffer and so a page served with cross-origin isolation headers: a file
// opened from disk has none. The program's own device (src/console/standard_device_web.cpp)
// calls the few functions of `terminal` below instead.
"use strict";

(function () {
  const { Terminal } = window;
  const { FitAddon } = window.FitAddon;
  const { openpty, Flags } = window;

  const clearSequence = "\x1b[H\x1b[2J\x1b[3J";
  // As a Linux terminal does: a line being edited holds at most this many bytes, and what
  // is typed past it is dropped until Enter or an erase, so that a pasted megabyte without
  // a line end cannot grow the line without bound.
  const longestLine = 4095;
  // A paste is handed to the line discipline in pieces, giving the browser the main thread
  // between them.
  const pieceOfInput = 4096;

  const terminalElement = document.getElementById("terminal");
  const endedElement = document.getElementById("ended");
  const playAgainButton = document.getElementById("play-again");

  const term = new Terminal({
    fontSize: 15,
    fontFamily: "monospace",
    screenReaderMode: true,
    scrollback: 1000,
    convertEol: false,
  });
  const fit = new FitAddon();
  term.loadAddon(fit);
  term.open(terminalElement);
  fit.fit();
  new ResizeObserver(() => fit.fit()).observe(terminalElement);

  // Alt+Enter toggles the page's full screen, as it toggles a console window's, and is no
  // key for the program.
  term.attachCustomKeyEventHandler((event) => {
    if (event.key === "Enter" && event.altKey) {
      if (event.type === "keydown") {
        toggleFullScreen();
      }
      return false;
    }
    return true;
  });

  function toggleFullScreen() {
    const request = document.fullscreenElement
      ? document.exitFullscreen()
      : document.documentElement.requestFullscreen();
    if (request) {
      request.catch(() => {});
    }
  }

  // One run of the program: its pseudo-terminal, what it has written, and what it waits for.
  class session {
    constructor() {
      const { master, slave } = openpty();
      this.master = master;
      this.slave = slave;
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
      this.finished = false;
      this.waiter = null;
      this.pending = [];
      this.feeding = false;
      this.transcript = "";
      this.decoder = new TextDecoder();
      this.waitingForInput = false;
      this.blockingWaits = 0;
      // What the line discipline has handed over and the program has not read yet.
      this.queue = [];
      this.queueStart = 0;
      this.waitListeners = [];
      slave.onReadable(() => this.wake());
      // Ctrl-C and Ctrl-\ end a program as on a terminal; Ctrl-Z has no shell to go back to.
      slave.onSignal((signal) => {
        if (signal === "SIGINT" || signal === "SIGQUIT") {
          this.inputEnded = true;
          this.wake();
        }
      });
    }

    // What xterm.js hands over, the keyboard's keys and pastes alike.
    input(text) {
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

    // The next bytes for the program, at most `size`: in the editing mode one line at most,
    // as a terminal's read gives, so that lines typed ahead wait for later reads (and for the
    // pauses, which take keys from what the terminal holds). null when there are none.
    takeInput(size) {
      this.moveInput();
      const available = this.queue.length - this.queueStart;
      if (available === 0) {
        return null;
      }
      let count = Math.min(size, available);
      if (!this.inKeyMode) {
        const end = this.queue.indexOf(10, this.queueStart);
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
      // In the editing mode, a hand-over of nothing is the discipline's end of input: Ctrl-D
      // at the start of a line. Whatever was handed over before it is read first.
      if (this.moveInput() === 0 && !this.inKeyMode) {
        this.inputEnded = true;
      }
      if (this.waiter) {
        this.waiter();
      }
    }

    write(bytes) {
      this.transcript += this.decoder.decode(bytes, { stream: true });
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
          for (const resolve of this.waitListeners.splice(0)) {
            resolve();
          }
          if (window.dice.firstScreenAt === null) {
            term.write("", () => { window.dice.firstScreenAt ??= performance.now(); });
          }
        }
      });
    }

    setKeyMode(on) {
      this.inKeyMode = on;
      this.slave.ioctl("TCSETS", on ? this.keys : this.editing);
      if (on) {
        // A line begun before the pause is for it to read now, as a terminal hands it over
        // when its editing ends.
        this.slave.ldisc.writeFromLower([]);
      }
    }

    // Resolves when the program next waits for a key with nothing to read.
    nextWait() {
      return new Promise((resolve) => this.waitListeners.push(resolve));
    }

    async clear() {
      this.transcript += "\f";
      this.slave.write(clearSequence);
    }
  }

  let current = null;

  // Keys that the page itself gives the program: the on-screen keys and a tap at a pause.
  function type(text) {
    if (current && !current.finished) {
      current.input(text);
    }
  }

  const keyText = { "⌫": "\x7f", Enter: "\r" };
  for (const button of document.querySelectorAll("#keys button")) {
    // The terminal keeps the focus, and a phone its keyboard as it was.
    button.addEventListener("mousedown", (event) => event.preventDefault());
    button.addEventListener("click", () => {
      const name = button.textContent;
      type(keyText[name] ?? name);
    });
  }
  terminalElement.addEventListener("click", () => {
    if (current && current.inKeyMode && current.waitingForInput) {
      type("\r");
    }
  });
  term.onData((text) => type(text));
  // In screen reader mode xterm.js takes typed text from the key events alone, and drops text
  // that comes with no key press: an emoji panel's, an input method's commit without a
  // composition. That text is typed here; text that a key press brings is xterm.js's.
  let keyDown = false;
  term.textarea.addEventListener("keydown", () => { keyDown = true; }, true);
  term.textarea.addEventListener("keyup", () => { keyDown = false; }, true);
  term.textarea.addEventListener("input", (event) => {
    if (event.inputType === "insertText" && event.data && !event.isComposing && !keyDown) {
      type(event.data);
    }
  });
  term.onBinary((text) => type(text));

  let runtime = null;

  async function run() {
    endedElement.hidden = true;
    term.reset();
    term.write(clearSequence);
    if (current) {
      current.master.dispose();
    }
    current = new session();
    window.dice.session = current;
    // The master draws the program's output; its input side is ours (type above).
    current.master.activate({
      write: (data, callback) => term.write(data, callback),
      onData: () => ({ dispose() {} }),
      onBinary: () => ({ dispose() {} }),
      onResize: (listener) => term.onResize(listener),
    });
    runtime ??= await window.create_dice({ terminal: { write: (b) => current.write(b),
      read: (s, w) => current.read(s, w), setKeyMode: (on) => current.setKeyMode(on),
      clear: () => current.clear() } });
    term.focus();
    window.dice.runs += 1;
    await runtime.ccall("dice_run_program", "number", [], [], { async: true });
    // Nobody reads any more: keys typed now would only be echoed.
    current.finished = true;
    endedElement.hidden = false;
    window.dice.ended += 1;
    playAgainButton.focus();
  }

  playAgainButton.addEventListener("click", () => {
    run();
  });

  // What the tests and benchmarks look at: the screen as text, how far the program has come,
  // when the first screen was drawn (milliseconds since the page began to load), and a way to
  // type as the keyboard does.
  window.dice = {
    term,
    type,
    firstScreenAt: null,
    session: null,
    runs: 0,
    ended: 0,
    screenText() {
      const buffer = term.buffer.active;
      const lines = [];
      for (let row = 0; row < buffer.length; row += 1) {
        const line = buffer.getLine(row);
        const next = buffer.getLine(row + 1);
        const continued = next !== undefined && next.isWrapped;
        const text = line.translateToString(!continued);
        if (line.isWrapped && lines.length > 0) {
          lines[lines.length - 1] += text;
        } else {
          lines.push(text);
        }
      }
      const trimmed = lines.map((line) => line.trimEnd());
      while (trimmed.length > 0 && trimmed[trimmed.length - 1] === "") {
        trimmed.pop();
      }
      return trimmed.join("\n");
    },
  };

  run();
})();
