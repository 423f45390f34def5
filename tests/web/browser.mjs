// What the tests of the web page share: the page opened from disk in one of the three browser
// engines (tests/web/engines.mjs), cut off from every network, with the clock fixed where a test
// needs it, and ways to wait for what the program does. The functions here that read the
// page's test object (window.dice) are the only ones that do.
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launchBrowser as launchEngine } from "./engines.mjs";

export { ENGINES, PATIENCE_MILLISECONDS, takeEngineOption } from "./engines.mjs";

export function launchBrowser(engine = "chromium") {
  return launchEngine({ engine });
}

// What a test runs in the page before the page's own script, where the engine can (one
// function, as it is sent into the page as text): the page's clock shows the whole second
// window.testSecond, for as long as a test leaves it alone, when `second` is given; and the
// page keeps what the present run of the program has written (clears as "\f") as the page
// sends it out, in window.testTranscript, as the page itself keeps no transcript.
export function beforeThePage(second = null) {
  if (second !== null) {
    window.testSecond = second;
    Date.now = () => window.testSecond * 1000 + 500;
  }
  if (window.testTranscript) {
    return;
  }
  window.testTranscript = { run: 0, text: "" };
  window.addEventListener("dice-output", (event) => {
    if (window.testTranscript.run !== window.dice.runs) {
      window.testTranscript = { run: window.dice.runs, text: "" };
    }
    window.testTranscript.text += event.detail;
  });
}

// Opens the page from disk in a page of its own. `second`: the whole second that the page's
// clock shows (the seed). Every request the page makes is refused and counted (page.requests()),
// and its errors are kept (page.errors()).
// An engine that cannot run a script before the page's own (WebKit) gets the second, and the
// transcript from the start of a run, as a player would: the first run is ended with Ctrl-C at
// its first pause, the clock is fixed, and Play again starts the program anew, which reads the
// clock anew. The tests see that run as the first (progress() and waitForRun() count from it).
export async function openPage(browser, pagePath,
  { second = null, viewport = { width: 1280, height: 800 }, touch = false } = {}) {
  const started = Date.now();
  const page = await browser.newPage({
    url: fileUrl(pagePath), viewport, touch,
    first: browser.canRunFirst ? { script: beforeThePage, argument: second } : null,
  });
  page.runsBefore = 0;
  // The page runs its scripts once it has painted its first screen, which may be after the load.
  await page.waitFor(() => window.dice !== undefined);
  if (!browser.canRunFirst) {
    await page.waitFor(() => window.dice?.state === "key");
    await page.press("Control+c");
    await page.waitFor(() => window.dice.ended === 1);
    await page.evaluate(beforeThePage, second);
    await page.click({ css: "#play-again" });
    page.runsBefore = 1;
    await waitForRun(page, 1);
    // The key-ups of that Ctrl-C went to Play again, which had the focus by then, and the page
    // takes the terminal's keys as still held, so that text without a key press (an emoji
    // panel's) would be dropped: a lone Shift, which types nothing, lets go of them.
    await page.press("Shift");
  }
  return { page, started };
}

// Waits until the page's `run`th run (1 for the first a test sees) waits for input.
export async function waitForRun(page, run) {
  await page.waitFor((wanted) => window.dice.runs === wanted && window.dice.state !== "",
    run + page.runsBefore).catch(async (error) => {
    const now = await progress(page).catch(() => null);
    throw new Error(`run ${run} did not start: ${error.message.split("\n")[0]}; the page is at ` +
      `${JSON.stringify(now && { ...now, transcript: now.transcript.slice(-160) })}, its errors ` +
      `${JSON.stringify(await page.errors().catch(() => null))}`);
  });
}

// Clicks Play again and waits for the `run`th run. Should that run not start, it says where
// the click went: the mouse events the page saw (each with its target and point), the button's
// box, what lies at its centre and what had the focus.
export async function playAgain(page, run) {
  await page.evaluate(() => {
    // Listened to once a page, however many runs it plays; each click on Play again anew.
    const listening = window.testClicks !== undefined;
    window.testClicks = [];
    if (listening) {
      return;
    }
    const describe = (element) => (element instanceof Element
      ? `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ""}` +
        `${element.className && typeof element.className === "string" ? `.${element.className.split(" ")[0]}` : ""}`
      : String(element));
    for (const type of ["mousedown", "mouseup", "click"]) {
      window.addEventListener(type, (event) => {
        window.testClicks.push(`${type} ${describe(event.target)} at ${event.clientX},${event.clientY}` +
          `${event.defaultPrevented ? " (default prevented)" : ""}`);
      }, { capture: true });
    }
    window.testDescribe = describe;
  });
  await page.click({ button: "Play again" });
  await waitForRun(page, run).catch(async (error) => {
    const seen = await page.evaluate(() => {
      const button = document.getElementById("play-again");
      const box = button.getBoundingClientRect();
      return {
        events: window.testClicks,
        button: { left: box.left, top: box.top, width: box.width, height: box.height,
          hidden: button.closest("[hidden]") !== null, disabled: button.disabled },
        atItsCentre: window.testDescribe(document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)),
        focused: window.testDescribe(document.activeElement),
      };
    }).catch((reason) => `(not read: ${reason.message})`);
    throw new Error(`${error.message}; the click on Play again: ${JSON.stringify(seen)}`);
  });
}

export function fileUrl(path) {
  return pathToFileURL(resolve(path)).href;
}

// How far the program has come: `waits` counts the times it has waited for a key with
// nothing to read, `state` says what it waits for now ("answer", "key", "" while it works or
// before it starts, "ended" when the dialogue is over).
// `transcript` is what the program has written (clears as "\f") from the offset `from` on.
export function progress(page, from = 0) {
  return page.evaluate(([offset, runsBefore]) => {
    const dice = window.dice;
    if (!dice || dice.runs <= runsBefore) {
      return { waits: 0, state: "", transcript: "", length: 0, runs: 0, ended: 0 };
    }
    const text = window.testTranscript.run === dice.runs ? window.testTranscript.text : "";
    return {
      waits: dice.waits, state: dice.state, transcript: text.slice(offset),
      length: text.length, runs: dice.runs - runsBefore, ended: dice.ended - runsBefore,
    };
  }, [from, page.runsBefore]);
}

// Waits until the program waits for input (or has ended) after more than `waits` waits.
// `milliseconds`: how long at most, only a guard against a page that hangs.
export async function waitBeyond(page, waits, from = 0, milliseconds = undefined) {
  await page.waitFor(([before, runsBefore]) => {
    const dice = window.dice;
    if (!dice || dice.runs <= runsBefore) {
      return false;
    }
    return dice.state === "ended" || (dice.state !== "" && dice.waits > before);
  }, [waits, page.runsBefore], milliseconds).catch(async (error) => {
    const now = await progress(page).catch(() => null);
    throw new Error(`the program did not wait again after ${waits} waits: ${error.message.split("\n")[0]}; ` +
      `it is at ${JSON.stringify(now && { ...now, transcript: now.transcript.slice(-160) })}`);
  });
  return progress(page, from);
}

// The screen as a person reads it: a line wrapped at the terminal's edge is one line again,
// trailing blanks are no text, and the empty rows under the text are nothing.
export function screenText(page) {
  return page.evaluate(() => window.dice.screenText());
}

// Waits until the terminal has drawn everything the program has written so far.
export function drawn(page) {
  return page.evaluate(() => window.dice.drawn());
}

// The screen that the program's output `text` (clears written as "\f") leaves, with what the
// user typed echoed where it was typed: `echoes` holds [offset into text, echoed text].
export function expectedScreen(text, echoes) {
  const start = text.lastIndexOf("\f") + 1;
  let screen = "";
  let at = start;
  for (const [offset, echo] of echoes) {
    if (offset >= start && offset <= text.length) {
      screen += text.slice(at, offset) + echo;
      at = offset;
    }
  }
  screen += text.slice(at);
  const lines = screen.split("\n").map((line) => expandTabs(line).trimEnd());
  while (lines.length > 0 && lines[lines.length - 1] === "") {
    lines.pop();
  }
  return lines.join("\n");
}

// A tab moves to the next multiple of 8 columns, leaving the cells between empty.
function expandTabs(line) {
  let out = "";
  for (const character of line) {
    out += character === "\t" ? " ".repeat(8 - (out.length % 8)) : character;
  }
  return out;
}

// Waits until the screen shows `expected`; returns what it shows in the end.
export async function screenShows(page, expected, milliseconds = 10000) {
  try {
    await page.waitFor((text) => window.dice.screenText() === text, expected, milliseconds);
  } catch {
    // What it shows instead is the caller's to report.
  }
  return screenText(page);
}

// Types `text` on the page's keyboard; a line end is the key Enter. The key Tab moves the
// focus, as on any page, so a tab comes into an answer as a player can put one there: pasted,
// with the clipboard's keys (Firefox takes no text from a paste event made up by a script).
export async function typeText(page, text) {
  for (const piece of text.split(/([\t\n])/)) {
    if (piece === "\t") {
      await page.setClipboard("\t");
      await page.press("Control+Shift+V");
    } else if (piece === "\n") {
      await page.press("Enter");
    } else if (piece !== "") {
      await page.type(piece);
    }
  }
}

// Types `text` as the page's own keys do (the on-screen keys, a tap at a pause), at once.
export function typeInPage(page, text) {
  return page.evaluate((typed) => window.dice.type(typed), text);
}

// Whether something typed waits in the terminal: a line being edited, or text for the program.
export function inputPending(page) {
  return page.evaluate(() => window.dice.inputPending());
}

// The terminal's size in columns and its font's in pixels.
export function terminalSize(page) {
  return page.evaluate(() => ({
    cols: window.dice.term.cols,
    font: parseFloat(getComputedStyle(window.dice.term.screen).fontSize),
  }));
}

// When the first screen was drawn, in milliseconds after the page began to load.
export async function firstScreenAt(page) {
  await page.waitFor(() => window.dice.firstScreenAt !== null);
  return page.evaluate(() => window.dice.firstScreenAt);
}

// Times, in the page, the answers of a pool of `huge` twenty-sided dice against one, from the
// menu: each from the Enter that ends the count to the total drawn, the least of `runs` runs
// each, and the totals shown.
export async function timePools(page, runs, huge) {
  await page.waitFor(() => window.dice.state !== "");
  return page.evaluate(async ([runCount, hugeCount]) => {
    const answer = async (text) => {
      const waited = window.dice.nextWait();
      window.dice.type(text);
      await waited;
    };
    // Past the two pauses of the start, to the menu.
    await answer("\r");
    await answer("\r");
    const least = { 1: Infinity, [hugeCount]: Infinity };
    const totals = { 1: [], [hugeCount]: [] };
    for (let run = 0; run < runCount; run += 1) {
      for (const count of [1, hugeCount]) {
        await answer("7\r");
        const start = performance.now();
        await answer(`${count}\r`);
        await window.dice.drawn();
        least[count] = Math.min(least[count], performance.now() - start);
        totals[count].push(/You Rolled A (\d+)/.exec(window.testTranscript.text.slice(-60))?.[1]);
        await answer("\r");
        await answer("1\r");
      }
    }
    return { least, totals };
  }, [runs, huge]);
}

// Waits until the terminal has fewer than `columns` columns.
export function waitForColumnsUnder(page, columns) {
  return page.waitFor((before) => window.dice.term.cols < before, columns);
}

// The line being edited in the terminal, not yet handed to the program.
export function lineBeingEdited(page) {
  return page.evaluate(() => window.dice.lineBeingEdited());
}

// Where line `row` of the screen (as screenText counts them) lies, brought into view: its
// first character's top left corner and one character's size.
export function cellBox(page, row) {
  return page.evaluate((at) => {
    const line = window.dice.term.screen.querySelectorAll(".line")[at];
    line.scrollIntoView({ block: "nearest" });
    const box = line.getBoundingClientRect();
    const character = window.dice.term.measure.getBoundingClientRect();
    return { left: box.left, top: box.top, width: character.width / window.dice.term.measure.textContent.length,
      height: character.height };
  }, row);
}

// The first screen, then the menu, then a percentile roll: the page plays (a hosted app's
// tests ask this of every start). Returns when the first screen was drawn, in milliseconds
// after the page began to load.
export async function playsARoll(page, where) {
  let now = await waitBeyond(page, 0).catch(async (error) => {
    const shown = await page.evaluate(() => `${document.title}: ${document.body?.innerText ?? ""}`);
    throw new failure(`${where}: the first screen did not come (${error.message.split(";")[0]}); ` +
      `the page shows ${JSON.stringify(shown.slice(0, 300))}`);
  });
  check(now.state === "key", `${where}: the first screen did not come: ${await screenText(page)}`);
  const firstScreen = await page.evaluate(() => window.dice.firstScreenAt);
  check(typeof firstScreen === "number", `${where}: the page gives no time of its first screen`);
  for (const [keys, kind] of [["\n", "key"], ["\n", "answer"], ["8\n", "key"]]) {
    await typeText(page, keys);
    now = await waitBeyond(page, now.waits);
    check(now.state === kind, `${where}: expected the program to wait for ${kind}, after:\n` +
      now.transcript.slice(-300));
  }
  check(now.transcript.includes("You Rolled A "), `${where}: no roll:\n${now.transcript.slice(-300)}`);
  return firstScreen;
}

// A failed check of a test: reported by its message alone, where any other error is reported
// with its stack.
export class failure extends Error {}

export function check(condition, message) {
  if (!condition) {
    throw new failure(message);
  }
}

// Runs `tests`, [name, async function] pairs, one after the other, each reported as it ends,
// then `close()`; returns the exit status: 0 when every test run passed and there was one.
// DICE_WEB_TESTS: only the tests whose names hold these words, when trying one by hand.
// `summary` names what ran in the last line ("chromium: 3 passed, 0 failed").
export async function runTests(tests, { close, summary = "" }) {
  const only = process.env.DICE_WEB_TESTS ?? "";
  let passed = 0;
  let failed = 0;
  try {
    for (const [name, test] of tests.filter(([name]) => name.includes(only))) {
      const started = Date.now();
      try {
        await test();
        passed += 1;
        console.log(`ok: ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
      } catch (error) {
        failed += 1;
        console.log(`FAILED: ${name}\n  ${error instanceof failure ? error.message : error.stack}`);
      }
    }
  } finally {
    await close();
  }
  console.log(`${summary ? `${summary}: ` : ""}${passed} passed, ${failed} failed`);
  return failed === 0 && passed > 0 ? 0 : 1;
}
