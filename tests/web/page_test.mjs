// The web page in one browser engine (tests/web/engines.mjs: Chromium, Firefox or WebKit),
// opened from disk with every request refused: keys, pastes and taps as a player gives them,
// compared with the same answers typed plainly into a page whose clock shows the same second
// (the whole dialogue against the native program is the same-rolls test's, which plays the
// page through tests/web/driver.mjs).
//
// usage: node tests/web/page_test.mjs [--engine chromium|firefox|webkit] PAGE_HTML
import {
  launchBrowser, openPage, fileUrl, progress, waitBeyond, waitForRun, screenText, screenShows, expectedScreen,
  typeText, typeInPage, inputPending, drawn, terminalSize, waitForColumnsUnder, lineBeingEdited, cellBox,
  takeEngineOption, runTests, check, failure, playAgain,
} from "./browser.mjs";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { texts, menuPrompt, firstScreen, pausePrompt } from "./program_texts.mjs";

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

// Seconds far past 2038, where a 32-bit clock would have ended.
const SECOND = 4102444800 + 12345;
const LATER_SECOND = SECOND + 977;
const PHONE = { width: 390, height: 844 };
const LANDSCAPE_PHONE = { width: 844, height: 390 };
// A second whose first to-hit roll is a natural 1 (as tests/web/screenshot.mjs finds it).
const FUMBLING_SECOND = 1797120011;
const axeSource = resolve(import.meta.dirname, "../../web/node_modules/axe-core/axe.min.js");
// Clicks and taps on the terminal land in its middle, on its text, where a player's do.
const TERMINAL = { css: "#terminal" };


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
  return !document.getElementById("ended").hidden;
}

// What the end message under the terminal says.
function endMessage(page) {
  return page.evaluate(() => document.getElementById("ended").textContent);
}

// The terminal's lines in view now (not those scrolled away), trailing blanks cut.
function visibleRows(page) {
  return page.evaluate(() => {
    const screen = window.dice.term.screen;
    const view = screen.getBoundingClientRect();
    return [...screen.querySelectorAll(".line")].filter((line) => {
      const box = line.getBoundingClientRect();
      return box.bottom > view.top + 1 && box.top < view.bottom - 1;
    }).map((line) => line.textContent.trimEnd());
  });
}

// Drags the mouse over `length` characters of line `row` of the screen (one row long) from
// column `column` on, as a player selects text to copy.
async function selectWithMouse(page, row, column, length) {
  const cell = await cellBox(page, row);
  const y = cell.top + 0.5 * cell.height;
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

// What the announcer says for `text` written by the program: its lines, blanks squeezed,
// empty lines left out (a clear, "\f", ends a line too).
function spokenLines(text) {
  return text.split(/[\n\f]/).map((line) => line.replace(/\s+/g, " ").trim()).filter((line) => line !== "");
}

// The page's own live region, line by line, as it reads now.
function announcement(page) {
  return page.evaluate(() =>
    [...document.getElementById("announcer").children].map((line) => line.textContent));
}

// From now on, every announcement is kept in the page (window.testAnnouncements), each as its
// lines, for `announcements` to read.
function recordAnnouncements(page) {
  return page.evaluate(() => {
    window.testAnnouncements = [];
    const region = document.getElementById("announcer");
    new MutationObserver(() => {
      if (region.children.length > 0) {
        window.testAnnouncements.push([...region.children].map((line) => line.textContent));
      }
    }).observe(region, { childList: true, subtree: true, characterData: true });
  });
}

function announcements(page) {
  return page.evaluate(() => window.testAnnouncements);
}

// Where the page could announce besides its own region and the end message: any live region
// a screen reader would hear.
function otherLiveRegions(page) {
  return page.evaluate(() => [...document.querySelectorAll(
    "[aria-live]:not([aria-live=off]), [role=status], [role=log], [role=alert], [role=marquee], [role=timer]")]
    .filter((element) => element.id !== "announcer" && !element.closest("[hidden]"))
    .map((element) => element.className || element.tagName));
}

// The words split across two rows of the screen that would fit in one: of a line that the
// screen wraps, a row that ends in a letter, and the row after it that goes on with one. The
// rows are where the browser laid each character out.
function brokenWords(page) {
  return page.evaluate(() => {
    const broken = [];
    for (const line of window.dice.term.screen.querySelectorAll(".line")) {
      const rows = [];
      let top = null;
      const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (let at = 0; at < node.data.length; at += 1) {
          const range = document.createRange();
          range.setStart(node, at);
          range.setEnd(node, at + 1);
          const box = [...range.getClientRects()].find((rect) => rect.width > 0);
          if (box && (top === null || box.top > top + box.height / 2)) {
            top = box.top;
            rows.push("");
          }
          if (rows.length > 0) {
            rows[rows.length - 1] += node.data[at];
          }
        }
      }
      for (let row = 0; row + 1 < rows.length; row += 1) {
        const end = /\S+$/.exec(rows[row]);
        const start = /^\S+/.exec(rows[row + 1]);
        if (end && start && end[0].length + start[0].length <= window.dice.term.cols) {
          broken.push(`${end[0]}|${start[0]}`);
        }
      }
    }
    return broken;
  });
}

// What a copy of the whole screen puts on the clipboard, copied as a player copies: the
// screen selected, Ctrl+C (which, with a selection, copies and leaves the program alone), and
// the clipboard read back, with the empty rows under the text left out.
async function copiedScreen(page) {
  await page.evaluate(() => {
    const screen = window.dice.term.screen;
    screen.focus();
    getSelection().selectAllChildren(screen);
  });
  await page.press("Control+c");
  const copied = await page.readClipboard();
  await page.evaluate(() => getSelection().removeAllRanges());
  return copied.replace(/\s+$/, "");
}

// axe-core's findings, best practices included, on the page as it is now.
async function accessibilityViolations(page) {
  if (await page.evaluate(() => typeof window.axe === "undefined")) {
    await page.runSource(readFileSync(axeSource, "utf8"));
  }
  return page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"] },
    });
    return result.violations.map((violation) =>
      `${violation.id} (${violation.nodes.map((node) => node.target.join(" ")).join(", ")})`);
  });
}

// How many buttons a screen reader names `name`: by their aria-label, else their text.
function buttonsNamed(page, name) {
  return page.evaluate((wanted) => [...document.querySelectorAll("button")]
    .filter((button) => (button.getAttribute("aria-label") ?? button.textContent) === wanted).length, name);
}


// The first screen as the page's HTML brings it, before any script has run.
function firstScreenInHtml(html) {
  const found = /<pre id="first-screen">([^<]*)<\/pre>/.exec(html);
  return found && found[1].replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");
}

// A copy of the page with a script of the test's first in its body, which holds back the
// page's start (the first animation frame asked for, which start.js waits for before it runs
// the large scripts) and the program's compilation, each until the test lets it go
// (window.testHold). The engines' own ways to run a script first are not in every engine.
const holdingScript = `<script>
window.testHold = { frames: 0, compiles: 0 };
{
  let letStart, letCompile;
  const start = new Promise((resolve) => { letStart = resolve; });
  const compile = new Promise((resolve) => { letCompile = resolve; });
  Object.assign(window.testHold, { letStart, letCompile });
  const frame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    window.testHold.frames += 1;
    if (window.testHold.frames === 1) {
      start.then(() => frame(callback));
      return 0;
    }
    return frame(callback);
  };
  for (const name of ["instantiate", "instantiateStreaming"]) {
    const own = WebAssembly[name];
    WebAssembly[name] = (...values) => {
      window.testHold.compiles += 1;
      return compile.then(() => own.apply(WebAssembly, values));
    };
  }
}
</script>`;
const holdingFolder = mkdtempSync(join(tmpdir(), "dice-page-held-"));
process.on("exit", () => rmSync(holdingFolder, { recursive: true, force: true }));
function holdingPage() {
  const path = join(holdingFolder, "dice.html");
  const html = readFileSync(pagePath, "utf8");
  check(html.includes("<body>\n"), "the page has no <body>");
  writeFileSync(path, html.replace("<body>\n", () => `<body>\n${holdingScript}\n`));
  return path;
}

const tests = [
  ["the first screen comes in the page's HTML as the program then draws it, before every script " +
   "that runs as the page loads is small, and the terminal takes its place", async () => {
    const html = readFileSync(pagePath, "utf8");
    const shown = firstScreenInHtml(html);
    check(shown !== null, "the page's HTML holds no first screen");
    const asRead = shown.split("\n").map((line) => line.trimEnd()).join("\n").trimEnd();
    check(asRead === firstScreen, `the HTML's first screen is ${JSON.stringify(shown)}`);
    // The program's and the page's scripts are held as text until start.js runs them.
    const scripts = [...html.matchAll(/<script([^>]*)>([^]*?)<\/script>/g)];
    const running = scripts.filter(([, attributes]) => !/type="text\/plain"/.test(attributes));
    check(running.every(([, , text]) => text.length < 8192),
      `scripts of ${running.map(([, , text]) => text.length).join(", ")} characters run as the page loads`);
    for (const id of ["dice-program", "dice-page", "dice-wasm"]) {
      const held = scripts.find(([, attributes]) => attributes.includes(`id="${id}"`));
      check(held && held[1].includes('type="text/plain"') && held.index > html.indexOf('<pre id="first-screen">'),
        `${id} is not held as text after the first screen`);
    }
    await withPage({}, async ({ page }) => {
      await first(page);
      await drawn(page);
      check(await screenText(page) === asRead, `the terminal shows ${JSON.stringify(await screenText(page))}`);
      await page.waitFor(() => document.getElementById("first-screen") === null, undefined, 5000)
        .catch(() => { throw new failure("the HTML's first screen stays over the terminal"); });
    });
  }],
  ["keys, taps and on-screen keys given before the program is ready, before the page's scripts " +
   "run and while the program is compiled, are kept and handed to it in order", async () => {
    // The same answers given once the program waits: the two pauses' keys, then 2 for the menu.
    let expected;
    await withPage({}, async ({ page }) => {
      let now = await first(page);
      now = await press(page, now, "x", "key");
      now = await press(page, now, "y", "answer");
      await answer(page, now, "2\n", "answer");
      await drawn(page);
      expected = await screenText(page);
    });
    check(expected.endsWith(texts.how_many.trimEnd()), `typed after the start: ${JSON.stringify(expected.slice(-200))}`);
    const cases = [
      ["keys", [["key", "x"], ["key", "y"], ["key", "2"], ["key", "Enter"]]],
      ["two taps, then keys", [["tap"], ["tap"], ["key", "2"], ["key", "Enter"]]],
      ["three taps (the third comes at the menu, where a tap types nothing), then keys",
        [["tap"], ["tap"], ["tap"], ["key", "2"], ["key", "Enter"]]],
      ["keys, then the on-screen keys", [["key", "x"], ["key", "y"], ["button", "2"], ["button", "Enter"]]],
    ];
    const path = holdingPage();
    for (const held of ["start", "compilation"]) {
      for (const [name, given] of cases) {
        const what = `${name}, held at the ${held}`;
        const page = await browser.newPage({ url: fileUrl(path), viewport: { width: 1280, height: 800 } });
        try {
          if (held === "start") {
            await page.waitFor(() => window.testHold.frames >= 1);
            check(await page.evaluate(() => window.create_dice === undefined && window.dice === undefined),
              `${what}: the large scripts ran before the first frame`);
            check(firstScreenInHtml(await page.evaluate(() => document.getElementById("first-screen")?.outerHTML ?? "")) ===
              firstScreenInHtml(readFileSync(pagePath, "utf8")), `${what}: the first screen is not shown`);
          } else {
            await page.evaluate(() => window.testHold.letStart());
            await page.waitFor(() => window.testHold.compiles >= 1 && window.dice !== undefined);
          }
          check(await page.evaluate(() => (window.dice?.state ?? "") === ""), `${what}: the program is ready already`);
          for (const [kind, value] of given) {
            if (kind === "key") {
              await page.press(value);
            } else if (kind === "tap") {
              await page.click(TERMINAL);
            } else {
              await page.click({ button: value });
            }
          }
          await page.evaluate(() => {
            window.testHold.letStart();
            window.testHold.letCompile();
          });
          await page.waitFor((question) => window.dice?.state === "answer" &&
            window.dice.screenText().endsWith(question), texts.how_many.trimEnd()).catch(async () => {
            throw new failure(`${what}: the program did not come to the question; it shows ` +
              `${JSON.stringify(await page.evaluate(() => window.dice?.screenText()))}`);
          });
          await drawn(page);
          const screen = await screenText(page);
          check(screen === expected, `${what}: the screen is ${JSON.stringify(screen.slice(-200))}`);
          await page.waitFor(() => document.getElementById("first-screen") === null, undefined, 5000)
            .catch(() => { throw new failure(`${what}: the HTML's first screen stays`); });
          const errors = await page.errors();
          check(errors.length === 0, `${what}: the page reported errors: ${JSON.stringify(errors)}`);
        } finally {
          await page.close();
        }
      }
    }
  }],
  ["the pause takes an emoji with a skin tone, an arrow key and Enter each as one key, " +
   "and plain ASCII that comes with a key goes to the prompt after it", async () => {
    const reference = await plainTranscript(["8", "1 8 ", "2"]);
    await withPage({}, async ({ page }) => {
      let now = await first(page);
      await page.insertText("👍🏽");
      now = await next(page, now, "key");
      check(await nothingPending(page), "the emoji left something behind");
      now = await press(page, now, "ArrowUp", "answer");
      check(await nothingPending(page), "the arrow key left something behind");
      now = await answer(page, now, "8\n", "key");
      // One burst: a key that is no answer, and answers typed with it, which the next prompt
      // shows as typed there and takes with Enter.
      await page.insertText("é1 8 ");
      now = await next(page, now, "answer");
      const expected = expectedScreen(now.transcript, [[now.transcript.length, "1 8 "]]);
      const shown = await screenShows(page, expected);
      check(shown === expected, `the answer after the pause shows ${JSON.stringify(shown.split("\n").pop())}`);
      now = await press(page, now, "Enter", "key");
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
      await playAgain(page, 2);
      now = await progress(page);
      await page.insertText("👍🏽");
      // Read at once when it is read at all: the guard is short.
      await next(page, now, "key", 10000);
    });
  }],

  ["a click on the terminal's text at a pause, quick or held as long as a person's, is a key for " +
   "the pause", async () => {
    await withPage({ viewport: PHONE }, async ({ page }) => {
      let now = await first(page);
      for (const [hold, kind] of [[0, "key"], [100, "answer"]]) {
        // The third character of the first line of the screen whose third character is no blank.
        await drawn(page);
        const row = (await screenText(page)).split("\n").findIndex((line) => /\S/.test(line.charAt(2)));
        check(row >= 0, `no text on the screen to click:\n${await screenText(page)}`);
        const cell = await cellBox(page, row);
        await page.click({ point: { x: Math.round(cell.left + 2.5 * cell.width),
          y: Math.round(cell.top + 0.5 * cell.height) } }, { hold });
        // Taken at once when taken at all.
        now = await next(page, now, kind, 10000);
      }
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
      check(edited.endsWith(`${menuPrompt}3`), `the line shows ${JSON.stringify(edited.slice(-40))}`);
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
      // A right click (the browser's menu, for a paste) is no key press.
      await page.click(TERMINAL, { button: "right" });
      const unmoved = await progress(page);
      check(unmoved.state === "key" && unmoved.waits === now.waits, "a right click ended the pause");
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
      await drawn(page);
      const lastScreen = await screenText(page);
      check(await page.evaluate(() => [...document.querySelectorAll("#keys button")].every((key) => key.disabled)),
        "the on-screen keys are on after the end");
      await page.click({ button: "5" });
      check(await screenText(page) === lastScreen && await nothingPending(page), "a key after the end was taken");
      check((await endMessage(page)).includes("The program has ended."),
        "the page does not say that the program ended");
      await page.evaluate((later) => { window.testSecond = later; }, LATER_SECOND);
      await playAgain(page, 2);
      check(await screenShows(page, firstScreen) === firstScreen, "the second run does not start on a clear screen");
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
      check(now.transcript.endsWith(pausePrompt) &&
        /You Rolled A \d+\n$/.test(now.transcript.slice(0, -pausePrompt.length)),
        `Ctrl-C at the pause: ${JSON.stringify(now.transcript.slice(-120))}`);
      for (let time = 0; time < 3; time += 1) {
        await page.press("Control+c");
      }
      await drawn(page);
      check(await screenText(page) === roll, `the roll is gone after Ctrl-C:\n${await screenText(page)}`);
      await page.evaluate(() => document.getElementById("play-again").focus());
      await page.press("Enter");
      await waitForRun(page, 2);
      now = await progress(page);
      now = await press(page, now, "Enter", "key");
      now = await press(page, now, "Enter", "answer");
      await page.press("Control+d");
      now = await untilEnded(page, now);
      check(now.transcript.endsWith(`${menuPrompt}\n`), "Ctrl-D at the menu did not end it there");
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
      // The program waits once it has written the roll: the terminal draws it a moment later.
      await drawn(page);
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
          ? getComputedStyle(window.dice.term.screen).scrollbarColor : "by the scheme",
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
          await playAgain(page, now.runs + 1);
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
          // eslint-disable-next-line no-control-regex -- control characters are what it looks for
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
      for (const name of ["3", "Backspace", "4", "Enter"]) {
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

  ["the page: title, focus, screen reader text, named buttons, a field that takes pastes, refit " +
   "on resize, no request from disk", async () => {
    await withPage({}, async ({ page }) => {
      await first(page);
      check(await page.title() === "dice", "the title is not dice");
      check(await page.evaluate(() => document.activeElement === window.dice.term.textarea),
        "the terminal does not have the focus");
      await page.waitFor((notice) => window.dice.term.screen.textContent.includes(notice), texts.notice.trim());
      // A paste that brings no text is not stopped: the page keeps no field from being pasted into.
      check(await page.evaluate(() =>
        window.dice.term.textarea.dispatchEvent(new ClipboardEvent("paste", { cancelable: true }))),
      "the terminal's text field stops a paste");
      for (const name of ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-", "Backspace", "Enter"]) {
        check(await buttonsNamed(page, name) === 1, `no button named ${name}`);
      }
      const wide = (await terminalSize(page)).cols;
      await page.setViewport({ width: 640, height: 480 });
      await waitForColumnsUnder(page, wide);
      check(await screenText(page) === firstScreen, "the screen changed on resize");
    });
  }],
  ["axe-core finds nothing, best practices included, at the first screen, after a roll and at " +
   "the end, on a desktop and a phone; the terminal and the keys are named in words", async () => {
    for (const [viewport, touch] of [[{ width: 1280, height: 800 }, false], [PHONE, true]]) {
      await withPage({ viewport, touch }, async ({ page }) => {
        const size = `${viewport.width} x ${viewport.height}`;
        const clean = async (state) => {
          const found = await accessibilityViolations(page);
          check(found.length === 0, `axe-core at ${state}, ${size}: ${found.join("; ")}`);
        };
        let now = await first(page);
        await clean("the first screen");
        check(await page.evaluate(() => [...document.querySelectorAll("[aria-label='Terminal screen']")]
          .filter((screen) => screen === window.dice.term.screen && screen.getAttribute("role") === "region")
          .length) === 1, "the terminal's screen is not named");
        check(await buttonsNamed(page, "Backspace") === 1,
          "no key is named Backspace");
        now = await press(page, await press(page, now, "Enter", "key"), "Enter", "answer");
        now = await answer(page, now, "3\n", "answer");
        now = await answer(page, now, "2\n", "key");
        await clean("a roll's result");
        now = await press(page, now, "Enter", "answer");
        await typeText(page, "2\n");
        await untilEnded(page, now);
        await page.waitFor(endShown);
        await clean("the end");
      });
    }
  }],

  ["a screen reader hears each screen once and whole, tapped on a phone; no other live region " +
   "speaks and nothing grows in hundreds of rounds", async () => {
    await withPage({ viewport: PHONE, touch: true }, async ({ page }) => {
      let now = await first(page);
      check(JSON.stringify(await announcement(page)) === JSON.stringify(spokenLines(now.transcript)),
        `the first screen is announced as ${JSON.stringify(await announcement(page))}`);
      await recordAnnouncements(page);
      const heard = [];
      // Each wait's announcement: what the program wrote since the one before.
      const step = async (taps, kind) => {
        const before = now.transcript.length;
        for (const name of taps) {
          await page.tap({ button: name });
        }
        now = await next(page, now, kind);
        const expected = spokenLines(now.transcript.slice(before));
        heard.push(expected);
        await page.waitFor((count) => window.testAnnouncements.length >= count, heard.length);
        const said = await announcement(page);
        check(JSON.stringify(said) === JSON.stringify(expected),
          `after ${taps.join(" ")} the page announces\n${JSON.stringify(said)}\ninstead of\n${JSON.stringify(expected)}`);
      };
      await page.tap(TERMINAL);
      now = await next(page, now, "key");
      heard.push(spokenLines(now.transcript.slice(now.transcript.lastIndexOf("\f"))));
      await page.tap(TERMINAL);
      now = await next(page, now, "answer");
      heard.push(spokenLines(now.transcript.slice(now.transcript.lastIndexOf("\f"))));
      check((await announcement(page)).includes("8) Percentile Dice"), "the menu's choices are not announced");
      await step(["3", "Enter"], "answer");
      await step(["2", "Enter"], "key");
      check((await announcement(page)).some((line) => line.startsWith("You Rolled A")), "the result is not announced");
      await page.tap(TERMINAL);
      now = await next(page, now, "answer");
      heard.push(spokenLines(now.transcript.slice(now.transcript.lastIndexOf("\f"))));
      const said = await announcements(page);
      check(JSON.stringify(said) === JSON.stringify(heard),
        `announced\n${JSON.stringify(said)}\ninstead of\n${JSON.stringify(heard)}`);
      check(JSON.stringify(await otherLiveRegions(page)) === "[]",
        `more live regions: ${JSON.stringify(await otherLiveRegions(page))}`);
      // Two hundred rounds more, each answer typed when its question waits.
      const rounds = await page.evaluate(async () => {
        const region = document.getElementById("announcer");
        let largest = 0;
        const start = window.testAnnouncements.length;
        for (let round = 0; round < 200; round += 1) {
          for (const key of ["1\r", "3\r", "2\r", "\r"]) {
            const waited = window.dice.nextWait();
            window.dice.type(key);
            await waited;
            largest = Math.max(largest, region.textContent.length);
          }
        }
        return { largest, count: window.testAnnouncements.length - start, children: region.children.length };
      });
      check(rounds.count === 800, `${rounds.count} announcements for 800 screens`);
      check(rounds.largest < 1000 && rounds.children < 20,
        `the live region grew to ${rounds.largest} characters, ${rounds.children} lines`);
      console.log(`  (200 rounds: the live region held at most ${rounds.largest} characters)`);
    });
  }],

  ["keys typed ahead fast, held, tapped fast and a pasted megabyte: every line the program " +
   "writes is announced once, in order", async () => {
    await withPage({ viewport: PHONE, touch: true }, async ({ page }) => {
      let now = await first(page);
      const from = now.length;
      await recordAnnouncements(page);
      // The first screen's key and the second's, at once.
      await page.type("3");
      await page.press("Enter");
      now = await next(page, now, "answer");
      check((await announcement(page)).includes("8) Percentile Dice"), "the menu's choices are not announced");
      // Taps as fast as they come: 6-sided dice, two of them, and the pause.
      for (const name of ["3", "Enter", "2", "Enter", "Enter"]) {
        await page.tap({ button: name });
      }
      now = await next(page, now, "answer");
      while (now.state !== "answer" || !now.transcript.endsWith("(1-8) ")) {
        // A held Enter: the pauses and the question of another choice (1 is yes).
        await typeText(page, now.state === "key" ? "\n" : "1\n");
        now = await waitBeyond(page, now.waits);
      }
      await paste(page, "x".repeat(1 << 20));
      for (let held = 0; held < 20; held += 1) {
        await page.press("Enter");
      }
      now = await waitBeyond(page, now.waits);
      while (now.state !== "ended") {
        await typeText(page, now.state === "key" ? "\n" : "2\n");
        now = await waitBeyond(page, now.waits);
      }
      await page.waitFor(() => document.getElementById("announcer").children.length > 0);
      const heard = (await announcements(page)).flat();
      // The end is said after the last screen.
      const written = [...spokenLines(now.transcript.slice(from)), "The program has ended."];
      check(JSON.stringify(heard) === JSON.stringify(written),
        `announced\n${JSON.stringify(heard).slice(0, 3000)}\nfor the program's\n${JSON.stringify(written).slice(0, 3000)}`);
    });
  }],

  ["Tab and Shift+Tab move the focus between the terminal, the keys and Play again and type " +
   "nothing; the terminal shows where the focus is; after the end the keys are off", async () => {
    const reference = await plainTranscript(["3", "2", "2"]);
    await withPage({}, async ({ page }) => {
      const focused = () => page.evaluate(() => {
        const element = document.activeElement;
        return element === window.dice.term.textarea ? "terminal" :
          element.getAttribute("aria-label") ?? element.textContent;
      });
      let now = await first(page);
      // At a pause: Tab is no key for it.
      await page.press("Tab");
      check(await focused() === "1", `Tab from the terminal went to ${await focused()}`);
      await page.press("Shift+Tab");
      check(await focused() === "terminal", `Shift+Tab from the first key went to ${await focused()}`);
      const ring = await page.evaluate(() => {
        const style = getComputedStyle(document.getElementById("terminal"));
        return `${style.outlineStyle} ${style.outlineWidth}`;
      });
      check(!ring.startsWith("none") && parseFloat(ring.split(" ")[1]) >= 2, `the focused terminal's outline: ${ring}`);
      check((await progress(page)).waits === now.waits && await nothingPending(page), "Tab at the pause was a key");
      now = await press(page, await press(page, now, "Enter", "key"), "Enter", "answer");
      // In the middle of an answer: the line stays as it was. (Shift+Tab from the terminal, the
      // page's first stop, would leave the page for the browser's bars, from where headless
      // Firefox never gives the page the focus back: Tab goes out to the keys and Shift+Tab
      // comes back.)
      await typeText(page, "3");
      await page.press("Tab");
      check(await focused() === "1", `Tab in an answer went to ${await focused()}`);
      await page.press("Shift+Tab");
      check(await focused() === "terminal" && await lineBeingEdited(page) === "3",
        `Tab and Shift+Tab in an answer: the focus is on ${await focused()}, the line holds ` +
        `${JSON.stringify(await lineBeingEdited(page))}`);
      for (let key = 0; key < 13; key += 1) {
        await page.press("Tab");
      }
      check(await focused() === "Enter", `thirteen Tabs reached ${await focused()}`);
      for (let key = 0; key < 13; key += 1) {
        await page.press("Shift+Tab");
      }
      check(await focused() === "terminal", `thirteen Shift+Tabs reached ${await focused()}`);
      now = await press(page, now, "Enter", "answer");
      now = await answer(page, now, "2\n", "key");
      now = await press(page, now, "Enter", "answer");
      await typeText(page, "2\n");
      now = await untilEnded(page, now);
      sameAs(reference, now.transcript, "the dialogue with Tab and Shift+Tab");
      // Play again takes the focus once the keys have been quiet for a moment (end_screen.js).
      await page.waitFor(() => document.activeElement === document.getElementById("play-again"))
        .catch(async () => check(false, `at the end the focus is on ${await focused()}`));
      const keys = await page.evaluate(() =>
        [...document.querySelectorAll("#keys button")].filter((button) => !button.disabled).map((button) => button.textContent));
      check(keys.length === 0, `keys still on after the end: ${keys.join(" ")}`);
      await page.evaluate(() => window.dice.term.textarea.focus());
      await page.press("Tab");
      check(await focused() === "Play again", `Tab from the terminal at the end went to ${await focused()}`);
      await page.press("Enter");
      await waitForRun(page, 2);
      check(await page.evaluate(() => [...document.querySelectorAll("#keys button")].every((key) => !key.disabled)),
        "the keys stay off in the next run");
    });
  }],

  ["words stay whole on a phone held upright and on its side, also turned in the middle of a " +
   "line, and the screen still reads the program's words", async () => {
    await withPage({ viewport: PHONE, touch: true, second: FUMBLING_SECOND }, async ({ page }) => {
      const echoes = [];
      let now = await first(page);
      const upright = (await terminalSize(page)).cols;
      // The rows written before a turn are the terminal's to flow again; those of the screens
      // after it are whole.
      let turnedAt = -1;
      const whole = async (where) => {
        const expected = expectedScreen(now.transcript, echoes);
        const shown = await screenShows(page, expected);
        check(shown === expected, `${where}: the screen shows\n${shown}\ninstead of\n${expected}`);
        if (now.transcript.lastIndexOf("\f") > turnedAt) {
          const broken = await brokenWords(page);
          check(broken.length === 0, `${where}: words broken across rows: ${broken.join(", ")}`);
        }
      };
      const say = async (text, kind) => {
        echoes.push([now.transcript.length, text]);
        now = await answer(page, now, text, kind);
      };
      await whole("the first screen");
      now = await press(page, now, "Enter", "key");
      await whole("the second screen, with the longest lines");
      const copy = await copiedScreen(page);
      check(copy === await screenText(page), `a copy of the screen holds\n${JSON.stringify(copy)}\ninstead of\n${JSON.stringify(await screenText(page))}`);
      now = await press(page, now, "Enter", "answer");
      await whole("the menu");
      // Turned on its side in the middle of the answer: to hit, a fumble.
      await typeText(page, "1");
      echoes.push([now.transcript.length, "1"]);
      await page.setViewport(LANDSCAPE_PHONE);
      await page.waitFor((width) => window.dice.term.cols > width, upright);
      turnedAt = now.transcript.length;
      now = await press(page, now, "Enter", "key");
      await whole("the fumble, on its side");
      now = await press(page, now, "Enter", "answer");
      await whole("the weapon question, on its side");
      await say("2\n", "answer");
      await whole("the bonus question, on its side");
      await page.setViewport(PHONE);
      await page.waitFor((width) => window.dice.term.cols <= width, upright);
      turnedAt = now.transcript.length;
      await say("2\n", "key");
      await whole("the roll, upright again");
      now = await press(page, now, "Enter", "answer");
      await whole("another choice");
      await say("1\n", "answer");
      await whole("the menu again");
    });
    await withPage({ viewport: LANDSCAPE_PHONE, touch: true }, async ({ page }) => {
      let now = await first(page);
      now = await press(page, now, "Enter", "key");
      const expected = expectedScreen(now.transcript, []);
      check(await screenShows(page, expected) === expected, "on its side the second screen does not read as written");
      const broken = await brokenWords(page);
      check(broken.length === 0, `on its side, words broken across rows: ${broken.join(", ")}`);
    });
  }],

  ["on a touch screen a Full screen key does what Alt+Enter does, and is no key for the " +
   "program; a desktop has none", async () => {
    if (!browser.touchScreen) {
      console.log(`  (${engine}'s driver emulates no touch screen: only the desktop's want of the key is checked)`);
    }
    await withPage({ viewport: PHONE, touch: true }, async ({ page }) => {
      const now = await first(page);
      if (!browser.touchScreen) {
        return;
      }
      await page.tap({ button: "Full screen" });
      await page.waitFor(() => document.fullscreenElement !== null);
      await page.tap({ button: "Leave full screen" });
      await page.waitFor(() => document.fullscreenElement === null);
      const still = await progress(page);
      check(still.state === "key" && still.waits === now.waits && await nothingPending(page),
        "the full screen key was a key for the program");
    });
    await withPage({}, async ({ page }) => {
      await first(page);
      check(await buttonsNamed(page, "Full screen") === 0,
        "a desktop without a touch screen has a full screen key");
    });
  }],
  ["a run that fails (a read that fails, an abort while the program resumes after a wait) " +
   "ends with its reason, said once, the keys off, and Play again starts a clean run", async () => {
    for (const kind of ["read", "abort"]) {
      const { page } = await openPage(browser, pagePath, { second: SECOND });
      try {
        let now = await toMenu(page);
        await recordAnnouncements(page);
        await page.evaluate((what) => window.dice.failNext(what), kind);
        await typeText(page, "8\n");
        await page.waitFor(endShown, undefined, 10000).catch(async () => {
          throw new failure(`${kind}: no end is shown; the page is at ` +
            `${JSON.stringify({ ...(await progress(page)), transcript: undefined })}, its errors ` +
            `${JSON.stringify(await page.errors())}, the screen ends ` +
            `${JSON.stringify((await screenText(page)).slice(-80))}`);
        });
        const said = await endMessage(page);
        check(said.startsWith("The program stopped unexpectedly: "), `${kind}: the end says ${JSON.stringify(said)}`);
        now = await progress(page);
        check(now.state === "ended", `${kind}: the page is at "${now.state}"`);
        check(await page.evaluate(() => [...document.querySelectorAll("#keys button[data-key]")]
          .every((key) => key.disabled)), `${kind}: the on-screen keys are on after the failure`);
        await drawn(page);
        const lastScreen = await screenText(page);
        // Keys typed into the terminal after the failure. Play again takes the focus once the
        // keyboard has been quiet for a moment, and an Enter then would press it: that step is
        // waited for, and the terminal clicked into again, as a player would to type there.
        await page.waitFor(() => document.activeElement?.id === "play-again");
        await page.click(TERMINAL);
        check(await page.evaluate(() => document.activeElement?.id !== "play-again"),
          `${kind}: a click on the terminal left the focus on Play again`);
        await page.press("5");
        await page.press("Enter");
        await drawn(page);
        now = await progress(page);
        check(await screenText(page) === lastScreen && await nothingPending(page) && now.runs === 1,
          `${kind}: keys after the failure were taken (${now.runs} runs)`);
        const heard = (await announcements(page)).filter((lines) => lines.includes(said.replace(/Play again$/, "").trim()));
        check(heard.length === 1, `${kind}: the failure was announced ${heard.length} times: ` +
          `${JSON.stringify(await announcements(page))}`);
        const errors = await page.errors();
        check(errors.some((error) => /made to (fail|abort) by the test/.test(error)),
          `${kind}: the console has no word of the error: ${JSON.stringify(errors)}`);
        await playAgain(page, 2);
        check(await screenShows(page, firstScreen) === firstScreen, `${kind}: the next run does not start clean`);
        now = await progress(page);
        now = await press(page, now, "Enter", "key");
        now = await press(page, now, "Enter", "answer");
        now = await answer(page, now, "8\n", "key");
        check(now.transcript.includes("You Rolled A "), `${kind}: the next run rolls nothing`);
        now = await press(page, now, "Enter", "answer");
        await typeText(page, "2\n");
        await untilEnded(page, now);
        check(await endMessage(page) === "The program has ended.Play again",
          `${kind}: the next run's end says ${JSON.stringify(await endMessage(page))}`);
      } finally {
        await page.close();
      }
    }
  }],

  ["pastes at a pause, with the clipboard's keys, leave only what could be typed in each answer " +
   "after it, and their Ctrl-C and Ctrl-\\ never end the game", async () => {
    const reference = await plainTranscript(["8", "1", "3", "25", "2"]);
    await withPage({}, async ({ page }) => {
      let now = await toMenu(page);
      now = await answer(page, now, "8\n", "key");
      await paste(page, "x1\n3\n2\x035\n");
      // The next pause with nothing typed waiting, or the end.
      await page.waitFor((before) => window.dice.state === "ended" ||
        (window.dice.state === "key" && window.dice.waits > before && !window.dice.inputPending()), now.waits);
      now = await progress(page);
      check(now.state === "key", `the paste ended the game:\n${now.transcript.slice(-200)}`);
      sameAs(reference.slice(0, now.transcript.length), now.transcript, "after the paste at the pause");
      await paste(page, `x${"1\x1b[A2\x16\x1a3\x1c\n".repeat(700)}`);
      // The pause takes the x; the question after it reads 123, which is no 1, so the game
      // ends there by its own rule, with 123 on the screen as the answer.
      now = await untilEnded(page, now);
      check(now.transcript.endsWith(texts.another), `the game did not end at the question:\n${now.transcript.slice(-200)}`);
      await drawn(page);
      const shown = await screenText(page);
      check(shown.endsWith(`${expectedScreen(texts.another, [])}\n123`),
        `the answer to the question is not 123 alone:\n${JSON.stringify(shown.slice(-120))}`);
    });
  }],

  ["a paste of 5,000 line ends at a pause, then 2: the last question and its answer stay on " +
   "the screen above the end", async () => {
    await withPage({}, async ({ page }) => {
      let now = await toMenu(page);
      now = await answer(page, now, "8\n", "key");
      await paste(page, "\n".repeat(5000));
      now = await next(page, now, "answer");
      await page.waitFor(() => !window.dice.inputPending());
      await typeText(page, "2\n");
      await untilEnded(page, now);
      await page.waitFor(endShown);
      await drawn(page);
      const rows = await visibleRows(page);
      const question = texts.another.split("\n")[0].trim();
      const at = rows.findIndex((row) => row.includes(question));
      check(at >= 0 && rows.slice(at).includes("2"),
        `the screen at the end:\n${rows.join("\n")}`);
    });
  }],

  ["the end is said once in the page's live region, before Play again takes the focus, and " +
   "nowhere else", async () => {
    await withPage({}, async ({ page }) => {
      let now = await toMenu(page);
      now = await answer(page, now, "8\n", "key");
      now = await press(page, now, "Enter", "answer");
      await page.evaluate(() => {
        window.testAnnouncements = [];
        const region = document.getElementById("announcer");
        new MutationObserver(() => {
          window.testAnnouncements.push({
            lines: [...region.children].map((line) => line.textContent),
            focused: document.activeElement?.id ?? "",
          });
        }).observe(region, { childList: true, subtree: true, characterData: true });
      });
      await typeText(page, "2\n");
      await untilEnded(page, now);
      await page.waitFor(() => document.activeElement === document.getElementById("play-again"));
      const said = await page.evaluate(() => window.testAnnouncements);
      const ends = said.filter((one) => one.lines.includes("The program has ended."));
      check(ends.length === 1 && ends[0].focused !== "play-again",
        `the end was announced ${JSON.stringify(said)}`);
      check(await page.evaluate(() => document.getElementById("announcer").getAttribute("aria-live")) === "polite",
        "the page's region is no live region");
      check(JSON.stringify(await otherLiveRegions(page)) === "[]",
        `more live regions at the end: ${JSON.stringify(await otherLiveRegions(page))}`);
    });
  }],
];

process.exit(await runTests(tests, { close: () => browser.close(), summary: engine }));
