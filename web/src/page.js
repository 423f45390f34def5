// The page around the program: the terminal that fills it, one run of the program after the
// other (each with a pseudo-terminal of its own), the end message and Play again. What the
// other modules add (keys, full screen, tests) they add through `type` and `observe`.
import { TextScreen } from "./text_screen.js";
import { PtySession, clearSequence } from "./pty_session.js";
import { isOneKey } from "./line_keys.js";
import { isTap, tapStart } from "./tap.js";

export class Page {
  constructor({ terminalElement, endedElement, playAgainButton }) {
    this.terminalElement = terminalElement;
    this.endedElement = endedElement;
    this.playAgainButton = playAgainButton;
    this.terminal = new TextScreen();

    this.session = null;
    this.device = null;
    this.runs = 0;
    this.ended = 0;
    this.runtime = null;
    // Each gets started(session), output(text) (a clear as "\f"), waiting(session) and
    // ended(message) (what the end says) of every run.
    this.observers = [];

    // The terminal takes one key handler: each module's is asked in turn, and the first that
    // returns false keeps the key from the terminal (see addKeyHandler).
    this.keyHandlers = [];
    this.terminal.attachCustomKeyEventHandler((event) =>
      this.keyHandlers.every((handler) => handler(event) !== false));
    this.terminal.onData((text) => this.type(text));
    this.terminal.onBinary((text) => this.type(text));
    // At "Press any key to continue" a tap on the terminal is the key press; a drag that
    // selected text to copy is none, nor is a right click (the browser's menu). The tap is
    // taken from the press and its release, not from a click: a phone moves a tap's click
    // near an edge (touch adjustment) away from where the press was. Mouse events, not pointer events: WebKit sends no pointer events for a while
    // after its context menu has taken a release, and a touch's tap comes as mouse events too.
    let pressedAt = null;
    terminalElement.addEventListener("mousedown", (event) => {
      pressedAt = tapStart(event);
    }, true);
    terminalElement.addEventListener("mouseup", (event) => {
      const tapped = isTap(pressedAt, event);
      pressedAt = null;
      if (tapped && this.session && this.session.inKeyMode && this.session.waitingForInput) {
        this.type("\r");
      }
    }, true);
    playAgainButton.addEventListener("click", () => this.run());
    // A paste comes as typed text from the terminal within the paste event; it is text, never
    // a key press (see line_keys.js).
    this.pasting = false;
    terminalElement.addEventListener("paste", () => {
      this.pasting = true;
      setTimeout(() => { this.pasting = false; }, 0);
    }, true);
  }

  open() {
    this.terminal.open(this.terminalElement);
  }

  observe(observer) {
    this.observers.push(observer);
  }

  // `handler(event)` sees every keydown, keypress and keyup of the terminal first; false
  // keeps the event from the terminal, so that it types nothing and the browser's own action
  // (a paste, a copy) happens.
  addKeyHandler(handler) {
    this.keyHandlers.push(handler);
  }

  // Keys for the program: the keyboard's, a paste's, the on-screen keys', a tap's. After the
  // end of a run nobody reads them, and an echo would only clutter the last screen. What they
  // may put in an answer or give a pause is judged when the program reads them (pty_session.js).
  type(text) {
    const session = this.session;
    if (session && !session.finished) {
      session.input(text, !this.pasting && isOneKey(text));
    }
  }

  // A tap on the screen that came before the program could take it (early_input.js): judged
  // when the program reads it, a key at a pause, nothing at a prompt.
  tap() {
    const session = this.session;
    if (session && !session.finished) {
      session.tap();
    }
  }

  // One run of the whole dialogue; `createProgram(terminal)` makes the Emscripten module,
  // handing it the device's side (see device_library.js): once, and again after a run that
  // failed, whose module is in no state to run anything more.
  async run(createProgram = this.createProgram) {
    this.createProgram = createProgram;
    this.endedElement.hidden = true;
    this.terminal.reset();
    this.terminal.write(clearSequence);
    this.session?.dispose();
    const decoder = new TextDecoder();
    const notify = (event, ...values) => {
      for (const observer of this.observers) {
        observer[event]?.(...values);
      }
    };
    const session = new PtySession({
      output: (bytes) => notify("output", decoder.decode(bytes, { stream: true })),
      clear: () => notify("output", "\f"),
      waiting: () => notify("waiting", session),
    });
    this.session = session;
    session.attach(this.terminal);
    notify("started", session);
    let failure = null;
    // Whatever stops the program other than its return: an abort, an uncaught C++ exception,
    // a trap, memory that cannot grow, a read that fails. In the Asyncify build a fault while
    // the program resumes after a wait rejects no promise of ours: it reaches the window as
    // an unhandled rejection, so the window is listened to while the run lasts.
    let failed;
    const failing = new Promise((resolve) => { failed = resolve; });
    const onRejection = (event) => failed({ error: event.reason });
    const onError = (event) => {
      if (event.error != null) {
        failed({ error: event.error });
      }
    };
    window.addEventListener("unhandledrejection", onRejection);
    window.addEventListener("error", onError);
    try {
      if (this.runtime === null) {
        this.device = { session: null, failed: null };
        this.runtime = await createProgram(deviceFor(this.device));
      }
      this.device.session = session;
      this.device.failed = (error) => failed({ error, reading: true });
      this.terminal.focus();
      this.runs += 1;
      const program = this.runtime.ccall("dice_run_program", "number", [], [], { async: true });
      failure = await Promise.race([
        Promise.resolve(program).then(() => null, (error) => ({ error, thrown: true })),
        failing,
      ]);
    } catch (error) {
      failure = { error, thrown: true };
    } finally {
      window.removeEventListener("unhandledrejection", onRejection);
      window.removeEventListener("error", onError);
    }
    if (failure !== null) {
      // The window's events reach the console by themselves; the rest is said there here.
      if (failure.thrown || failure.reading) {
        // In words first: not every console shows an error object's message.
        console.error(`dice stopped unexpectedly: ${String(failure.error)}`, failure.error);
      }
      if (this.device) {
        this.device.session = null;
      }
      this.runtime = null;
    }
    session.finished = true;
    this.lastEnd = failure === null ? "The program has ended." :
      `The program stopped unexpectedly: ${reasonOf(failure)}`;
    this.endedElement.querySelector("p").textContent = this.lastEnd;
    this.endedElement.hidden = false;
    this.ended += 1;
    notify("ended", this.lastEnd);
  }
}

// The device's side for one module: it serves the run of `device.session`, and nothing once
// the module has failed (a timer of its last wait may still wake it).
function deviceFor(device) {
  return {
    write: (bytes) => device.session?.write(bytes),
    read: (size, waitMilliseconds) => {
      const session = device.session;
      if (!session) {
        return new Promise(() => {});
      }
      return Promise.resolve(session.read(size, waitMilliseconds)).catch((error) => {
        device.failed?.(error);
        return new Promise(() => {});
      });
    },
    setKeyMode: (on) => device.session?.setKeyMode(on),
    clear: () => device.session?.clear(),
  };
}

// What went wrong, in words for a player; the console has the rest.
function reasonOf({ error, reading }) {
  const text = typeof error === "number" ? "" : String(error?.message ?? error ?? "");
  if (/out of memory|Cannot enlarge memory|OOM|bad_alloc/i.test(text)) {
    return "it ran out of memory.";
  }
  if (reading) {
    return "it could not read the keyboard.";
  }
  if (typeof error === "number" || /exception/i.test(text)) {
    return "an error it did not expect.";
  }
  if (/^Aborted/.test(text)) {
    return "it gave up on an error it could not go on from.";
  }
  return `an error inside it (${text.slice(0, 120)}).`;
}

// The screen as a person reads it: its lines, trailing blanks cut, the empty lines under the
// text left out.
export function screenText(terminal) {
  return terminal.text();
}
