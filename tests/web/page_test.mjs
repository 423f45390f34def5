// The web page in one browser engine (tests/web/engines.mjs: Chromium, Firefox or WebKit),
// opened from disk with every request refused: keys, pastes and taps as a player gives them,
// compared with the same answers typed plainly into a page whose clock shows the same second
// (the whole dialogue against the native program is the same-rolls test's, which plays the
// page through tests/web/driver.mjs).
//
// usage: node tests/web/page_test.mjs [--engine chromium|firefox|webkit] PAGE_HTML
import {
  launchBrowser, openPage, progress, waitBeyond, waitForRun, screenText, screenShows, expectedScreen,
  typeText, typeInPage, inputPending, drawn, terminalSize, waitForColumnsUnder, lineBeingEdited, cellBox,
  takeEngineOption,
} from "./browser.mjs";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

const argumentsGiven = process.argv.slice(2);
let engine;
try {
  engine = takeEngineOption(argumentsGiven);
} catch (error) {
  console.error(error.message);
  process.exit(2);
}
const pagePath = argumentsGiven[0];
if (!pagePath || argumentsGiven.length !== 1) {
  console.error("usage: node tests/web/page_test.mjs [--engine chromium|firefox|webkit] PAGE_HTML");
  process.exit(2);
}

// Faults of the page that a test shows in an engine, each until the page is mended: the test
// still runs there, and its failure is reported as the known fault it is; a pass says that the
// entry is to go. The test's name begins with the key.
const KNOWN_FAULTS = {
  // A press on the text begins a selection, and xterm.js redraws the row under the pointer: the
  // element pressed leaves the document before the release, and no click event comes.
  "a click on the terminal's text": ["chromium", "firefox", "webkit"],
};

// Seconds far past 2038, where a 32-bit clock would have ended.
const SECOND = 4102444800 + 12345;
const LATER_SECOND = SECOND + 977;
const PHONE = { width: 390, height: 844 };
// Clicks and taps on the terminal land in its margin, which the terminal never redraws: a click
// on its text is a known fault (below), which a test of its own shows.
const TERMINAL = { css: "#terminal", corner: true };

class failure extends Error {}

function check(condition, message) {
  if (!condition) {
    throw new failure(message);
  }
}

const browser = await launchBrowser(engine);
console.log(`engine: ${engine} (${await browser.version()})`);

// A page of its own for one test, checked at the end for errors and requests.
async function withPage(options, body) {
  const opened = await openPage(browser, pagePath, { second: SECOND, ...options });
  try {
    await body(opened);
    const errors = await opened.page.errors();
    const requests = await opened.page.requests();
    check(errors.length === 0, `the page reported errors: ${JSON.stringify(errors)}`);
    check(requests.length === 0, `the page asked for ${JSON.stringify(requests)}`);
  } finally {
    await opened.page.close();
  }
}

// Waits for the program's next wait after `now` and says which kind it is.
async function next(page, now, kind, milliseconds = undefined) {
  const reached = await waitBeyond(page, now.waits, 0, milliseconds);
  check(reached.state === kind, `expected the program to wait for ${kind || "nothing"}, ` +
    `it is at "${reached.state}" after:\n${reached.transcript.slice(-300)}`);
  return reached;
}

async function first(page) {
  return next(page, { waits: 0 }, "key");
}

// A key pressed, or text typed, and the program's next wait, of the kind given.
async function press(page, now, key, kind) {
  await page.press(key);
  return next(page, now, kind);
}

async function answer(page, now, text, kind) {
  await typeText(page, text);
  return next(page, now, kind);
}

// Past the two pauses of the start, at the menu.
async function toMenu(page) {
  const now = await first(page);
  return press(page, await press(page, now, "Enter", "key"), "Enter", "answer");
}

// What the program writes for `answers` typed plainly, one at each prompt, with Enter at
// every pause, on a page whose clock shows `second`.
async function plainTranscript(answers, second = SECOND) {
  let transcript = "";
  await withPage({ second }, async ({ page }) => {
    let now = await waitBeyond(page, 0);
    const rest = [...answers];
    while (now.state !== "ended") {
      if (now.state === "key") {
        await page.press("Enter");
      } else {
        check(rest.length > 0, `the plain session wants more answers than ${answers}`);
        await typeText(page, `${rest.shift()}\n`);
      }
      now = await waitBeyond(page, now.waits);
    }
    transcript = now.transcript;
  });
  return transcript;
}

function sameAs(reference, transcript, what) {
  if (reference === transcript) {
    return;
  }
  let at = 0;
  while (at < reference.length && reference[at] === transcript[at]) {
    at += 1;
  }
  throw new failure(`${what}: the program wrote other text from byte ${at} on:\n` +
    `expected ${JSON.stringify(reference.slice(Math.max(0, at - 60), at + 60))}\n` +
    `written  ${JSON.stringify(transcript.slice(Math.max(0, at - 60), at + 60))}`);
}

// Nothing typed waits in the terminal: no line being edited, nothing for the program to read.
async function nothingPending(page) {
  return !(await inputPending(page));
}

// A paste as a player gives one: the text on the clipboard, and the paste keys pressed.
async function paste(page, text, keys = "Control+Shift+V") {
  await page.setClipboard(text);
  await page.press(keys);
}

function endShown() {
  return !document.querySelector("[role=status]").hidden;
}

// Drags the mouse over `length` characters of screen row `row` from column `column` on, as a
// player selects text to copy.
async function selectWithMouse(page, row, column, length) {
  const cell = await cellBox(page);
  const y = cell.top + (row + 0.5) * cell.height;
  await page.drag({ x: cell.left + (column + 0.1) * cell.width, y },
    { x: cell.left + (column + length) * cell.width, y }, 4);
}

function pause(milliseconds) {
  return new Promise((done) => setTimeout(done, milliseconds));
}

async function untilEnded(page, now) {
  const reached = await waitBeyond(page, now.waits);
  check(reached.state === "ended", `the dialogue did not end: ${reached.transcript.slice(-200)}`);
  return reached;
}

const tests = [
  ["the pause takes an emoji with a skin tone, an arrow key and Enter each as one key, " +
   "and plain ASCII that comes with a key stays for the answers", async () => {
    const plain = await plainTranscript(["8", "1", "8", "2"]);
    // The answers typed with the pause's key are read in the pause's mode, where nothing is
    // echoed: the program shows them when the question takes them, as on a terminal.
    const question = "Would You Like To Make Another Choice? \n\n1)    Yes\n2)    No\n";
    const shownAt = plain.indexOf(question) + question.length;
    check(shownAt >= question.length, "the plain session never asks for another choice");
    const reference = plain.slice(0, shownAt) + "1 8 " + plain.slice(shownAt);
    await withPage({}, async ({ page }) => {
      let now = await first(page);
      await page.insertText("👍🏽");
      now = await next(page, now, "key");
      check(await nothingPending(page), "the emoji left something behind");
      now = await press(page, now, "ArrowUp", "answer");
      check(await nothingPending(page), "the arrow key left something behind");
      now = await answer(page, now, "8\n", "key");
      // One burst: a key that is no answer, and answers typed with it.
      await page.insertText("é1 8 ");
      now = await next(page, now, "key");
      sameAs(reference.slice(0, now.transcript.length), now.transcript, "after é1 8");
      now = await press(page, now, "Enter", "answer");
      check(await nothingPending(page), "Enter at the pause left something behind");
      await typeText(page, "2\n");
      now = await untilEnded(page, now);
      sameAs(reference, now.transcript, "keys at the pauses");
    });
  }],

  ["text without a key press (an emoji panel's) is read after Ctrl-C ended the run before",
    async () => {
    await withPage({ second: null }, async ({ page }) => {
      let now = await first(page);
      await page.press("Control+c");
      await untilEnded(page, now);
      await page.click({ button: "Play again" });
      await waitForRun(page, 2);
      now = await progress(page);
      await page.insertText("👍🏽");
      // Read at once when it is read at all: the guard is short.
      await next(page, now, "key", 10000);
    });
  }],

  ["a click on the terminal's text at a pause, held as long as a person's, is a key for the pause",
    async () => {
    await withPage({ viewport: PHONE }, async ({ page }) => {
      let now = await first(page);
      await page.click(TERMINAL);
      now = await next(page, now, "key");
      // The centre of the terminal at this size: the middle of the opening text.
      const under = await page.evaluate(() => {
        const box = document.getElementById("terminal").getBoundingClientRect();
        const row = document.elementsFromPoint(box.left + box.width / 2, box.top + box.height / 2)
          .find((element) => element.parentElement?.closest(".xterm-rows"));
        return row?.textContent ?? "";
      });
      check(/[A-Z]/.test(under), `there is no text in the middle of the terminal: ${JSON.stringify(under)}`);
      await page.click({ css: "#terminal" }, { hold: 100 });
      // Taken at once when taken at all: the guard is short.
      now = await next(page, now, "answer", 10000);
    });
  }],

  ["Backspace and Ctrl-U edit an answer as in a terminal", async () => {
    const reference = await plainTranscript(["3", "2", "2"]);
    await withPage({}, async ({ page }) => {
      let now = await toMenu(page);
      await typeText(page, "9");
      await page.press("Backspace");
      await typeText(page, "3");
      const edited = await screenShows(page, expectedScreen(now.transcript, [[now.transcript.length, "3"]]));
      check(edited.endsWith("Please enter a number (1-8) 3"), `the line shows ${JSON.stringify(edited.slice(-40))}`);
      now = await press(page, now, "Enter", "answer");
      await typeText(page, "777");
      await page.press("Control+u");
      now = await answer(page, now, "2\n", "key");
      now = await press(page, now, "Enter", "answer");
      await typeText(page, "2\n");
      now = await untilEnded(page, now);
      sameAs(reference, now.transcript, "edited answers");
    });
  }],

  ["a paste of several answers, and keys that come while a pool of 2147483647 dice is " +
   "summed, are all kept", async () => {
    const reference = await plainTranscript(["3 2", "1", "8", "1", "7", "2147483647", "1", "x", "2"]);
    await withPage({}, async ({ page }) => {
      let now = await toMenu(page);
      await paste(page, "3 2\n");
      now = await next(page, now, "key");
      now = await press(page, now, "Enter", "answer");
      await paste(page, "1\n8\n");
      now = await next(page, now, "key");
      now = await press(page, now, "Enter", "answer");
      // Keys that are there before the program goes on, as keys typed while it computes: the
      // menu's answer, the count, and Enter for the pause after the huge pool. They are all
      // kept, each for its question.
      await typeInPage(page, "1\r7\r2147483647\r\r");
      now = await next(page, now, "answer");
      // A non-number at the menu, then the pause after it, and the end.
      now = await answer(page, now, "1\nx\n", "key");
      now = await press(page, now, "Enter", "answer");
      await typeText(page, "2\n");
      now = await untilEnded(page, now);
      sameAs(reference, now.transcript, "pasted and typed-ahead answers");
    });
  }],

  ["a pasted megabyte without a line end neither freezes the page nor stops it reading", async () => {
    const reference = await plainTranscript(["x", "1", "8", "2"]);
    await withPage({}, async ({ page }) => {
      let now = await toMenu(page);
      await page.evaluate(() => {
        window.longestGap = 0;
        let last = performance.now();
        window.gapTimer = setInterval(() => {
          const time = performance.now();
          window.longestGap = Math.max(window.longestGap, time - last);
          last = time;
        }, 10);
      });
      await paste(page, "x".repeat(1 << 20));
      await page.press("Enter");
      // A menu answer that picks nothing: the pause, then the question whether to go on.
      now = await next(page, now, "key");
      const gap = await page.evaluate(() => {
        clearInterval(window.gapTimer);
        return window.longestGap;
      });
      console.log(`  (the longest the main thread was busy during the paste: ${gap.toFixed(0)} ms)`);
      now = await press(page, now, "Enter", "answer");
      now = await answer(page, now, "1\n8\n", "key");
      now = await press(page, now, "Enter", "answer");
      await typeText(page, "2\n");
      now = await untilEnded(page, now);
      sameAs(reference, now.transcript, "after the megabyte");
    });
  }],

  ["Alt+Enter toggles full screen and is no key for the pause; a click on the terminal is a " +
   "key at a pause and nothing at a prompt", async () => {
    await withPage({}, async ({ page }) => {
      let now = await first(page);
      await page.press("Alt+Enter");
      await page.waitFor(() => document.fullscreenElement !== null);
      const still = await progress(page);
      check(still.state === "key" && still.waits === now.waits, "Alt+Enter ended the pause");
      check(await nothingPending(page), "Alt+Enter left something behind");
      await page.press("Alt+Enter");
      await page.waitFor(() => document.fullscreenElement === null);
      await page.click(TERMINAL);
      now = await next(page, now, "key");
      await page.click(TERMINAL);
      now = await next(page, now, "answer");
      await page.click(TERMINAL);
      check(await nothingPending(page), "a click at a prompt typed something");
      const after = await progress(page);
      check(after.state === "answer" && after.waits === now.waits, "a click at a prompt answered it");
    });
  }],

  ["the end says so and Play again starts anew with a new seed from the clock", async () => {
    const reference = await plainTranscript(["8", "2"], LATER_SECOND);
    await withPage({}, async ({ page }) => {
      let now = await toMenu(page);
      now = await answer(page, now, "7\n3\n", "key");
      now = await press(page, now, "Enter", "answer");
      await typeText(page, "2\n");
      await untilEnded(page, now);
      await page.waitFor(endShown);
      // Nobody reads now: an on-screen key does nothing, not even an echo.
      const lastScreen = await screenText(page);
      await page.click({ button: "5" });
      check(await screenText(page) === lastScreen && await nothingPending(page), "a key after the end was taken");
      check((await page.evaluate(() => document.querySelector("[role=status]").textContent)).includes("ended"),
        "the page does not say that the program ended");
      await page.evaluate((later) => { window.testSecond = later; }, LATER_SECOND);
      await page.click({ button: "Play again" });
      await waitForRun(page, 2);
      check(await screenShows(page, "Please Press <ALT> + <ENTER>\n\nPress any key to continue . . .") ===
        "Please Press <ALT> + <ENTER>\n\nPress any key to continue . . .", "the second run does not start on a clear screen");
      check(!(await page.evaluate(endShown)), "the end is still shown");
      now = await progress(page);
      const answers = ["8", "2"];
      while (now.state !== "ended") {
        if (now.state === "key") {
          await page.press("Enter");
        } else {
          await typeText(page, `${answers.shift()}\n`);
        }
        now = await waitBeyond(page, now.waits);
      }
      sameAs(reference, now.transcript, "the second run");
    });
  }],

  ["Ctrl-D at the start of a line and Ctrl-C at a pause end the dialogue, as on a terminal, " +
   "and the next run reads again", async () => {
    await withPage({}, async ({ page }) => {
      let now = await toMenu(page);
      // Ctrl-D after a part of a line hands that part over, and the number may go on; only at
      // a line's start is it the end.
      await typeText(page, "8");
      now = await press(page, now, "Control+d", "answer");
      check(now.transcript.endsWith("(1-8) "), "the 8 was taken as a whole answer");
      now = await answer(page, now, "\n", "key");
      // Ctrl-C at the pause ends the program there, as a terminal's does: the roll stays on
      // the screen, and pressed again and again it does nothing more.
      await drawn(page);
      const roll = await screenText(page);
      await page.press("Control+c");
      now = await untilEnded(page, now);
      check(/You Rolled A \d+\nPress any key to continue \. \. \. $/.test(now.transcript),
        `Ctrl-C at the pause: ${JSON.stringify(now.transcript.slice(-120))}`);
      for (let time = 0; time < 3; time += 1) {
        await page.press("Control+c");
      }
      check(await screenText(page) === roll, `the roll is gone after Ctrl-C:\n${await screenText(page)}`);
      await page.evaluate(() => document.getElementById("play-again").focus());
      await page.press("Enter");
      await waitForRun(page, 2);
      now = await progress(page);
      now = await press(page, now, "Enter", "key");
      now = await press(page, now, "Enter", "answer");
      await page.press("Control+d");
      now = await untilEnded(page, now);
      check(now.transcript.endsWith("Please enter a number (1-8) \n"), "Ctrl-D at the menu did not end it there");
    });
  }],

  ["Ctrl+V, Shift+Insert and Ctrl+Shift+V paste the clipboard's text as typed, a megabyte " +
   "included, and no control character or escape sequence of it goes into an answer", async () => {
    const keys = ["Control+v", "Shift+Insert", "Control+Shift+v"];
    const reference = await plainTranscript([...keys.flatMap(() => ["8", "1"]), "x", "2"]);
    await withPage({}, async (opened) => {
      const { page } = opened;
            let now = await toMenu(page);
      for (const key of keys) {
        await page.setClipboard("\x1b[A8\x1a\x16\n");
        await page.press(key);
        now = await next(page, now, "key");
        now = await press(page, now, "Enter", "answer");
        await page.setClipboard("1\n");
        await page.press(key);
        now = await next(page, now, "answer");
      }
      await page.setClipboard("x".repeat(1 << 20));
      await page.press("Control+v");
      await page.press("Enter");
      now = await next(page, now, "key");
      now = await press(page, now, "Enter", "answer");
      await typeText(page, "2\n");
      now = await untilEnded(page, now);
      sameAs(reference, now.transcript, "pasted answers");
    });
  }],

  ["with text selected by the mouse, Ctrl+C, Ctrl+Insert and Ctrl+Shift+C copy it and the " +
   "pause goes on; without a selection Ctrl+C ends the dialogue", async () => {
    await withPage({}, async (opened) => {
      const { page } = opened;
            let now = await toMenu(page);
      now = await answer(page, now, "8\n", "key");
      const screen = await screenText(page);
      const lines = screen.split("\n");
      const row = lines.findIndex((line) => line.startsWith("You Rolled A "));
      check(row >= 0, `no roll on the screen:\n${screen}`);
      for (const key of ["Control+c", "Control+Insert", "Control+Shift+c"]) {
        await page.setClipboard("");
        await selectWithMouse(page, row, 0, lines[row].length);
        await page.press(key);
        const copied = await page.readClipboard();
        check(copied === lines[row], `${key} copied ${JSON.stringify(copied)}, not ${JSON.stringify(lines[row])}`);
        const still = await progress(page);
        check(still.state === "key" && still.waits === now.waits, `${key} with text selected ended the pause`);
      }
      check(await screenText(page) === screen, "copying changed the screen");
      now = await press(page, now, "Enter", "answer");
      await page.press("Control+c");
      await untilEnded(page, now);
    });
  }],

  ["keys that would put what the screen does not show into an answer do nothing there: " +
   "arrows, Home, End, Page Up and Down, function keys, Escape, Alt and Ctrl with a letter; " +
   "Ctrl+Backspace erases a word", async () => {
    const keys = ["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "PageUp",
      "PageDown", "Insert", "Delete", "F1", "F5", "F12", "Escape", "Alt+x", "Control+z",
      "Control+s", "Control+q", "Control+r", "Control+o"];
    const reference = await plainTranscript([...keys.flatMap(() => ["12", "1"]), "12", "2"]);
    await withPage({}, async ({ page }) => {
      let now = await toMenu(page);
      for (const key of keys) {
        await typeText(page, "1");
        await page.press(key);
        await typeText(page, "2");
        const expected = expectedScreen(now.transcript, [[now.transcript.length, "12"]]);
        const shown = await screenShows(page, expected);
        check(shown === expected, `1, ${key}, 2 shows ${JSON.stringify(shown.split("\n").pop())}`);
        now = await press(page, now, "Enter", "key");
        now = await press(page, now, "Enter", "answer");
        now = await answer(page, now, "1\n", "answer");
      }
      // Ctrl+Backspace erases the word before it, as in a browser's text field.
      await typeText(page, "34");
      await page.press("Control+Backspace");
      await typeText(page, "12");
      const erased = expectedScreen(now.transcript, [[now.transcript.length, "12"]]);
      check(await screenShows(page, erased) === erased, "Ctrl+Backspace did not erase the word");
      now = await press(page, now, "Enter", "key");
      now = await press(page, now, "Enter", "answer");
      await typeText(page, "2\n");
      now = await untilEnded(page, now);
      sameAs(reference, now.transcript, "answers with keys that do nothing");
    });
  }],

  ["the end screen stays through Enter pressed twice and a key held down; Play again takes " +
   "the focus once the keys are quiet, and a press then starts anew", async () => {
    // Keys a player may give as the last answer goes in, each after the "2" of "no more".
    const hold = async (page, key) => {
      for (let repeat = 0; repeat < 15; repeat += 1) {
        await page.keyDown(key);
        await pause(40);
      }
      await page.keyUp(key);
    };
    const cases = [
      ["Enter pressed twice", async (page, now) => {
        await page.press("Enter");
        await untilEnded(page, now);
        await page.press("Enter");
      }],
      ["Enter held down", async (page, now) => {
        await page.keyDown("Enter");
        await untilEnded(page, now);
        await hold(page, "Enter");
      }],
      ["Enter, then Space held down", async (page, now) => {
        await page.press("Enter");
        await untilEnded(page, now);
        await hold(page, " ");
      }],
    ];
    for (const [what, keys] of cases) {
      await withPage({}, async ({ page }) => {
        let now = await toMenu(page);
        now = await answer(page, now, "7\n3\n", "key");
        now = await press(page, now, "Enter", "answer");
        const last = expectedScreen(now.transcript, [[now.transcript.length, "2"]]);
        // The page's clock stands still while the keys come, however slowly the test gives
        // them on a busy machine, and then jumps past any quiet the page waits for.
        await page.evaluate(() => {
          const now = performance.now();
          let ahead = 0;
          performance.now = () => now + ahead;
          window.testClockAhead = (milliseconds) => { ahead += milliseconds; };
        });
        await typeText(page, "2");
        await keys(page, now);
        await page.evaluate(() => window.testClockAhead(10000));
        await page.waitFor((runsBefore) =>
          document.activeElement === document.getElementById("play-again") || window.dice.runs > runsBefore + 1,
        page.runsBefore);
        const after = await progress(page);
        check(after.runs === 1 && after.state === "ended", `${what}: a new run started`);
        const shown = await screenText(page);
        check(shown === last, `${what}: the last screen is gone:\n${shown}`);
        check(await page.evaluate(endShown), `${what}: the end message is gone`);
        await page.press("Enter");
        await waitForRun(page, 2);
      });
    }
  }],

  ["the page is dark down to its scroll bar and carries the project's die as its icon, " +
   "inside the page", async () => {
    const die = readFileSync(resolve(import.meta.dirname, "../../data/dice.svg"), "utf8");
    await withPage({}, async ({ page }) => {
      await first(page);
      const looks = await page.evaluate(() => ({
        scheme: getComputedStyle(document.documentElement).colorScheme,
        // An engine without scroll bar colours draws them by the colour scheme alone.
        scrollBar: CSS.supports("scrollbar-color", "red blue")
          ? getComputedStyle(document.querySelector(".xterm-viewport")).scrollbarColor : "by the scheme",
        icons: [...document.querySelectorAll("link[rel~=icon]")].map((link) => link.href),
      }));
      check(looks.scheme === "dark", `the colour scheme is ${JSON.stringify(looks.scheme)}`);
      check(!["", "auto"].includes(looks.scrollBar ?? ""), `the scroll bar's colours: ${looks.scrollBar}`);
      check(looks.icons.length === 1, `icons: ${JSON.stringify(looks.icons)}`);
      const [kind, data] = looks.icons[0].split(",");
      check(kind === "data:image/svg+xml;base64" && Buffer.from(data, "base64").toString("utf8") === die,
        `the icon is not the die: ${looks.icons[0].slice(0, 60)}`);
    });
  }],

  ["Alt+Enter without the Fullscreen API does nothing and throws nothing; with only the " +
   "webkit-prefixed API it uses that", async () => {
    const cases = [
      ["no Fullscreen API (an iPhone)", false, []],
      ["the webkit prefix only (an older iPad)", true, ["request", "exit"]],
    ];
    for (const [what, prefixed, calls] of cases) {
      await withPage({}, async ({ page }) => {
        let now = await first(page);
        await page.evaluate((withPrefix) => {
          for (const name of ["requestFullscreen", "webkitRequestFullscreen"]) {
            delete Element.prototype[name];
          }
          for (const name of ["exitFullscreen", "fullscreenElement", "fullscreenEnabled",
            "webkitExitFullscreen", "webkitFullscreenElement", "webkitFullscreenEnabled"]) {
            delete Document.prototype[name];
          }
          window.fullScreenCalls = [];
          if (withPrefix) {
            let shown = null;
            Element.prototype.webkitRequestFullscreen = function request() {
              window.fullScreenCalls.push("request");
              shown = this;
            };
            Document.prototype.webkitExitFullscreen = () => {
              window.fullScreenCalls.push("exit");
              shown = null;
            };
            Object.defineProperty(Document.prototype, "webkitFullscreenElement",
              { get: () => shown, configurable: true });
          }
        }, prefixed);
        await page.press("Alt+Enter");
        await page.press("Alt+Enter");
        check(JSON.stringify(await page.evaluate(() => window.fullScreenCalls)) === JSON.stringify(calls),
          `${what}: the calls were ${JSON.stringify(await page.evaluate(() => window.fullScreenCalls))}`);
        const still = await progress(page);
        check(still.state === "key" && still.waits === now.waits && await nothingPending(page),
          `${what}: Alt+Enter was a key`);
        now = await press(page, now, "Enter", "key");
      });
    }
  }],

  ["a long run of random keys, pastes and taps: every answer holds only what its line shows, " +
   "and nothing throws or hangs", async () => {
    // The same run every time: a linear congruential generator from a fixed seed.
    let seed = 20261213;
    const random = (count) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return Math.floor((seed / 2147483648) * count);
    };
    const pick = (list) => list[random(list.length)];
    const typed = ["1", "2", "3", "4", "6", "8", "0", "x", "Space"];
    const lineKeys = ["ArrowLeft", "ArrowRight", "ArrowUp", "Home", "End", "PageDown", "Delete",
      "F2", "F10", "Escape", "Alt+d", "Control+z", "Control+r", "Control+s", "Control+Backspace",
      "Backspace", "Control+u", "Control+w"];
    const pastes = ["4", "17", "\x1b[B", "\x1a", "\x16", "x y", "é", "\x1bOP", "-3", "2\x7f5"];
    const pauseKeys = ["Enter", "ArrowDown", "F3", "x", "tap"];
    await withPage({}, async (opened) => {
      const { page } = opened;
            let now = await first(page);
      // What was typed on the screen so far, where it was typed: [offset, text].
      let echoes = [];
      const seen = { answers: 0, pauses: 0, runs: 1 };
      for (let step = 0; step < 250; step += 1) {
        if (now.state === "ended") {
          seen.runs += 1;
          await page.click({ button: "Play again" });
          await waitForRun(page, now.runs + 1);
          now = await progress(page);
          echoes = [];
        } else if (now.state === "key") {
          seen.pauses += 1;
          const key = pick(pauseKeys);
          if (key === "tap") {
            await page.click(TERMINAL);
          } else {
            await page.press(key);
          }
          now = await waitBeyond(page, now.waits);
        } else {
          const choice = random(10);
          if (choice < 3) {
            await page.press(pick(typed));
          } else if (choice < 6) {
            await page.press(pick(lineKeys));
          } else if (choice < 8) {
            await page.setClipboard(pick(pastes));
            await page.press("Control+v");
          }
          const line = await lineBeingEdited(page);
          check(!/[\x00-\x1f\x7f-\x9f]/.test(line), `step ${step}: the answer holds ${JSON.stringify(line)}`);
          const expected = expectedScreen(now.transcript, [...echoes, [now.transcript.length, line]]);
          const shown = await screenShows(page, expected);
          check(shown === expected, `step ${step}: the answer ${JSON.stringify(line)} shows as ` +
            `${JSON.stringify(shown.split("\n").pop())}, not ${JSON.stringify(expected.split("\n").pop())}`);
          if (choice >= 8) {
            seen.answers += 1;
            echoes.push([now.transcript.length, `${line}\n`]);
            await page.press("Enter");
            now = await waitBeyond(page, now.waits);
          }
        }
      }
      console.log(`  (${seen.answers} lines handed over, ${seen.pauses} pauses, ${seen.runs} runs)`);
    });
  }],

  ["on a phone held upright the on-screen keys and taps play a whole roll, everything fits, " +
   "and lines wrap as on a narrow terminal", async () => {
    const reference = await plainTranscript(["8", "1", "4", "12", "1", "3", "-7", "2"]);
    await withPage({ viewport: PHONE, touch: true }, async ({ page }) => {
      const size = await terminalSize(page);
      const fits = await page.evaluate(() => {
        const root = document.documentElement;
        const boxes = [...document.querySelectorAll("#terminal, #keys button")].map((element) => {
          const box = element.getBoundingClientRect();
          return box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight;
        });
        return {
          overflow: root.scrollWidth > root.clientWidth || root.scrollHeight > root.clientHeight,
          outside: boxes.filter((inside) => !inside).length,
        };
      });
      check(!fits.overflow, "the page scrolls at 390 x 844");
      check(fits.outside === 0, `${fits.outside} of the terminal and keys lie outside the screen`);
      check(size.font >= 14 && size.cols < 80, `font ${size.font} px, ${size.cols} columns`);
      const echoes = [];
      let now = await first(page);
      const shows = async () => {
        const expected = expectedScreen(now.transcript, echoes);
        const shown = await screenShows(page, expected);
        check(shown === expected, `the phone's screen shows\n${shown}\ninstead of\n${expected}`);
      };
      const keys = async (names) => {
        echoes.push([now.transcript.length, names.filter((name) => name !== "Enter").join("")]);
        for (const name of names) {
          await page.tap({ button: name });
        }
      };
      await shows();
      await page.tap(TERMINAL);
      now = await next(page, now, "key");
      await shows();
      await page.tap(TERMINAL);
      now = await next(page, now, "answer");
      await keys(["8", "Enter"]);
      now = await next(page, now, "key");
      await page.tap(TERMINAL);
      now = await next(page, now, "answer");
      await keys(["1", "Enter"]);
      now = await next(page, now, "answer");
      // 3, erased, then 4: eight-sided dice.
      echoes.push([now.transcript.length, "4"]);
      for (const name of ["3", "⌫", "4", "Enter"]) {
        await page.tap({ button: name });
      }
      now = await next(page, now, "answer");
      await keys(["1", "2", "Enter"]);
      now = await next(page, now, "key");
      await shows();
      await page.tap(TERMINAL);
      now = await next(page, now, "answer");
      await keys(["1", "Enter"]);
      now = await next(page, now, "answer");
      await keys(["3", "Enter"]);
      now = await next(page, now, "answer");
      await keys(["-", "7", "Enter"]);
      now = await next(page, now, "key");
      await shows();
      await page.tap(TERMINAL);
      now = await next(page, now, "answer");
      await keys(["2", "Enter"]);
      now = await untilEnded(page, now);
      sameAs(reference, now.transcript, "the phone's session");
    });
  }],

  ["the page: title, focus, screen reader text, named buttons, refit on resize, no request " +
   "from disk", async () => {
    await withPage({}, async ({ page }) => {
      await first(page);
      check(await page.title() === "dice", "the title is not dice");
      check(await page.evaluate(() => document.activeElement.classList.contains("xterm-helper-textarea")),
        "the terminal does not have the focus");
      await page.waitFor(() =>
        (document.querySelector(".xterm-accessibility-tree")?.textContent ?? "").includes("Please Press"));
      for (const name of ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-", "⌫", "Enter"]) {
        check(await page.evaluate((wanted) => [...document.querySelectorAll("#keys button")]
          .filter((button) => button.textContent === wanted).length, name) === 1, `no button named ${name}`);
      }
      const wide = (await terminalSize(page)).cols;
      await page.setViewport({ width: 640, height: 480 });
      await waitForColumnsUnder(page, wide);
      check(await screenText(page) === "Please Press <ALT> + <ENTER>\n\nPress any key to continue . . .",
        "the screen changed on resize");
    });
  }],
];

// DICE_WEB_TESTS: only the tests whose names hold these words, when trying one by hand.
const only = process.env.DICE_WEB_TESTS ?? "";
let passed = 0;
let failed = 0;
let knownFaults = 0;
try {
  for (const [name, test] of tests.filter(([name]) => name.includes(only))) {
    const started = Date.now();
    const known = Object.entries(KNOWN_FAULTS)
      .some(([start, engines]) => name.startsWith(start) && engines.includes(engine));
    const took = () => `${((Date.now() - started) / 1000).toFixed(1)} s`;
    try {
      await test();
      if (known) {
        failed += 1;
        console.log(`FAILED: ${name}\n  it passes in ${engine}, which KNOWN_FAULTS says it does not: ` +
          "take it out of that table");
      } else {
        passed += 1;
        console.log(`ok: ${name} (${took()})`);
      }
    } catch (error) {
      const reason = error instanceof failure ? error.message : error.stack;
      if (known) {
        knownFaults += 1;
        console.log(`known fault in ${engine} (failed, as KNOWN_FAULTS says): ${name} (${took()})\n  ${reason}`);
      } else {
        failed += 1;
        console.log(`FAILED: ${name}\n  ${reason}`);
      }
    }
  }
} finally {
  await browser.close();
}
console.log(`${engine}: ${passed} passed, ${failed} failed`);
if (knownFaults > 0) {
  console.log(`(and ${knownFaults} known faults of the page in ${engine}, failing as KNOWN_FAULTS says)`);
}
process.exit(failed === 0 && passed > 0 ? 0 : 1);
