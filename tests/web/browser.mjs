// What the tests of the web page share: Debian's chromium, headless and cut off from every
// network, the page opened from disk with the clock fixed where a test needs it, and ways to
// wait for what the program does.
import { accessSync, constants } from "node:fs";
import { delimiter, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { chromium } = require(resolve(import.meta.dirname, "../../web/node_modules/playwright-core"));

// Long enough for a start on a machine under load; only a guard against a page that hangs.
export const PATIENCE_MILLISECONDS = 30000;

// Debian's chromium, found on the PATH as a shell finds it (so that a test can put one that
// cannot start in its place).
function chromiumPath() {
  for (const folder of (process.env.PATH ?? "").split(delimiter)) {
    const candidate = join(folder || ".", "chromium");
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // Not in this folder.
    }
  }
  return "/usr/bin/chromium";
}

// Playwright gives each launch a fresh profile folder of its own, and removes it on close.
export async function launchBrowser() {
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: [
      "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
    ],
  });
  return {
    browser,
    async close() {
      await browser.close();
    },
  };
}

// Opens the page from disk in a page of its own. `second`: the whole second that the page's
// clock shows (the seed), for as long as the test leaves window.testSecond alone. Every
// request the page makes is refused and counted in `requests`; data: URLs are no requests.
export async function openPage(browser, pagePath,
  { second = null, viewport = { width: 1280, height: 800 }, touch = false } = {}) {
  const context = await browser.browser.newContext({ viewport, hasTouch: touch, isMobile: touch });
  context.setDefaultTimeout(PATIENCE_MILLISECONDS);
  const page = await context.newPage();
  const requests = [];
  const errors = [];
  page.on("request", (request) => {
    if (!request.url().startsWith("data:") && request.url() !== fileUrl(pagePath)) {
      requests.push(request.url());
    }
  });
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") {
      errors.push(message.text());
    }
  });
  await page.route("**/*", (route) =>
    route.request().url() === fileUrl(pagePath) ? route.continue() : route.abort());
  await page.addInitScript(keepTranscript);
  if (second !== null) {
    await page.addInitScript((fixed) => {
      window.testSecond = fixed;
      Date.now = () => window.testSecond * 1000 + 500;
    }, second);
  }
  const started = Date.now();
  await page.goto(fileUrl(pagePath));
  return { page, context, requests, errors, started };
}

export function fileUrl(path) {
  return pathToFileURL(resolve(path)).href;
}

// Keeps, in the page, what the present run of the program has written (clears as "\f"), as
// the page sends it out: the page itself keeps no transcript.
export function keepTranscript() {
  window.testTranscript = { run: 0, text: "" };
  window.addEventListener("dice-output", (event) => {
    if (window.testTranscript.run !== window.dice.runs) {
      window.testTranscript = { run: window.dice.runs, text: "" };
    }
    window.testTranscript.text += event.detail;
  });
}

// How far the program has come: `waits` counts the times it has waited for a key with
// nothing to read, `state` says what it waits for now ("answer", "key", "" while it works or
// before it starts, "ended" when the dialogue is over).
// `transcript` is what the program has written (clears as "\f") from the offset `from` on.
export function progress(page, from = 0) {
  return page.evaluate((offset) => {
    const dice = window.dice;
    if (!dice || dice.runs === 0) {
      return { waits: 0, state: "", transcript: "", length: 0, runs: 0, ended: 0 };
    }
    const text = window.testTranscript.run === dice.runs ? window.testTranscript.text : "";
    return {
      waits: dice.waits, state: dice.state, transcript: text.slice(offset),
      length: text.length, runs: dice.runs, ended: dice.ended,
    };
  }, from);
}

// Waits until the program waits for input (or has ended) after more than `waits` waits.
export async function waitBeyond(page, waits, from = 0) {
  await page.waitForFunction((before) => {
    const dice = window.dice;
    if (!dice || dice.runs === 0) {
      return false;
    }
    return dice.state === "ended" || (dice.state !== "" && dice.waits > before);
  }, waits, { polling: 5 });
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
    await page.waitForFunction((text) => window.dice.screenText() === text, expected,
      { polling: 10, timeout: milliseconds });
  } catch {
    // What it shows instead is the caller's to report.
  }
  return screenText(page);
}

// Types `text` on the page's keyboard; a line end is the key Enter. The key Tab moves the
// focus, as on any page, so a tab comes into an answer as a player can put one there: pasted.
export async function typeText(page, text) {
  for (const piece of text.split(/([\t\n])/)) {
    if (piece === "\t") {
      await page.evaluate(() => {
        const data = new DataTransfer();
        data.setData("text/plain", "\t");
        document.querySelector(".xterm-helper-textarea").dispatchEvent(
          new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      });
    } else if (piece === "\n") {
      await page.keyboard.press("Enter");
    } else if (piece !== "") {
      await page.keyboard.type(piece);
    }
  }
}
