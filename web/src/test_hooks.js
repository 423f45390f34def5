// What the tests, the benchmarks and the screenshot script read of the page: `window.dice`.
// It holds counters and the present state only, so that a page played for hours holds no
// more in it than one just opened; the program's output goes out as it comes, in "dice-output"
// events on `window` (event.detail: the text, each clear as "\f"), for a test to keep if it
// wants the transcript.
//
//   runs, ended      runs of the dialogue started and ended since the page loaded
//   waits            times the present run has waited for input with nothing typed
//   state            what it waits for now: "answer" (a line), "key" (a pause), "" (working,
//                    or not started), "ended"
//   firstScreenAt    when the first screen was painted (the HTML's, see start.js), in ms since
//                    the page began to load
//   readyAt          when the program had drawn it in the terminal, waiting: keys act from then
//   nextWait()       a promise: the program next waits for input with nothing typed
//   inputPending()   whether anything typed waits: in the line being edited or not read
//   lineBeingEdited()  the text of the line being edited, as Enter would hand it over
//   screenText()     the screen as a person reads it (see page.js)
//   drawn()          a promise: the terminal has drawn everything written so far
//   type(text)       types as the keyboard does
//   term             the terminal (text_screen.js): its size, its elements
//   failNext(kind)   makes the present run fail as a program can: "read", its next read of
//                    the keyboard fails; "abort", its next write, which comes while it resumes
//                    after a wait, stops it as an abort or a trap does (a WebAssembly
//                    RuntimeError thrown through its frames)
import { screenText } from "./page.js";

export function installTestHooks(page) {
  let waitListeners = [];
  const hooks = {
    get runs() { return page.runs; },
    get ended() { return page.ended; },
    get waits() { return page.session ? page.session.blockingWaits : 0; },
    get state() {
      const session = page.session;
      if (page.runs > 0 && page.ended >= page.runs) {
        return "ended";
      }
      if (!session || !session.waitingForInput) {
        return "";
      }
      return session.inKeyMode ? "key" : "answer";
    },
    firstScreenAt: window.diceFirstScreenAt ?? null,
    readyAt: null,
    nextWait: () => new Promise((resolve) => waitListeners.push(resolve)),
    inputPending: () => (page.session ? page.session.inputPending() : false),
    lineBeingEdited: () =>
      (page.session ? new TextDecoder().decode(page.session.lineBeingEdited()) : ""),
    screenText: () => screenText(page.terminal),
    // Written, and in the frame that scrolls to it.
    drawn: () => new Promise((done) => page.terminal.write("", () => requestAnimationFrame(() => done()))),
    type: (text) => page.type(text),
    term: page.terminal,
    failNext(kind) {
      const session = page.session;
      const name = kind === "read" ? "read" : "write";
      const own = session[name];
      session[name] = () => {
        session[name] = own;
        if (kind === "read") {
          return Promise.reject(new Error("a read made to fail by the test"));
        }
        throw new WebAssembly.RuntimeError("Aborted(made to abort by the test)");
      };
    },
  };
  page.observe({
    output(text) {
      window.dispatchEvent(new CustomEvent("dice-output", { detail: text }));
    },
    waiting() {
      const listeners = waitListeners;
      waitListeners = [];
      for (const resolve of listeners) {
        resolve();
      }
      if (hooks.readyAt === null) {
        page.terminal.write("", () => {
          hooks.readyAt ??= performance.now();
          // A page that was hidden paints no frame before: its first screen is this one.
          hooks.firstScreenAt ??= window.diceFirstScreenAt ?? hooks.readyAt;
        });
      }
    },
  });
  window.dice = hooks;
}
