// Takes a screenshot of the web page in a browser engine (Chromium unless --engine names
// another) after typing some keys, opened from disk with every request refused. With no keys given, it plays to a to-hit roll that fumbles:
// the page's clock is set to a second whose first to-hit roll is a natural 1 (found with the
// generator's model below), and the keys answer the menu and the weapon question.
//
// usage: node tests/web/screenshot.mjs [--engine chromium|firefox|webkit] [--second SECOND]
//                                      [--report FILE] PAGE_HTML OUTPUT_PNG WIDTHxHEIGHT [KEYS...]
// --second: the page's clock shows that second instead (scripts/screenshots picks one whose
// fumble is the README's). --report: FILE gets, as JSON, the screen as text just before and
// just after the picture, and the on-screen keys that lie wholly inside the picture.
// KEYS: a key's name ("Enter", "ArrowUp", "Control+c") is pressed; any other text is typed, where
// "\n" presses Enter. Each key waits until the program waits again. A width under 600 is
// taken as a phone: touch, and on-screen keys tapped where the name of one is given as
// "tap:NAME", and "tap:screen" for a tap on the terminal.
import { writeFileSync } from "node:fs";
import {
  launchBrowser, openPage, waitBeyond, typeText, drawn, screenText, takeEngineOption,
} from "./browser.mjs";
import { generator, firstScreenshotSecond } from "./program_texts.mjs";

const argumentsGiven = process.argv.slice(2);
let engine = "chromium";
try {
  engine = takeEngineOption(argumentsGiven);
} catch (error) {
  console.error(error.message);
  process.exit(2);
}
let second = null;
let reportPath = null;
while (argumentsGiven[0] === "--second" || argumentsGiven[0] === "--report") {
  const [option, value] = argumentsGiven.splice(0, 2);
  if (option === "--second") {
    second = Number(value);
  } else {
    reportPath = value;
  }
}
const [pagePath, output, size, ...givenKeys] = argumentsGiven;
const match = /^(\d+)x(\d+)$/.exec(size ?? "");
if (!pagePath || !output || !match || (second !== null && !Number.isInteger(second))) {
  console.error("usage: node tests/web/screenshot.mjs [--engine chromium|firefox|webkit] " +
    "[--second SECOND] [--report FILE] PAGE_HTML OUTPUT_PNG WIDTHxHEIGHT [KEYS...]");
  process.exit(2);
}
const viewport = { width: Number(match[1]), height: Number(match[2]) };
const phone = viewport.width < 600;

// The first second from the screenshots' first one on whose first to-hit roll is a natural 1.
function fumblingSecond() {
  for (let second = firstScreenshotSecond; ; second += 1) {
    const state = (Math.imul(second >>> 0, generator.multiplier) + generator.increment) >>> 0;
    if (((state >>> generator.shift) & generator.mask) % 20 + 1 === 1) {
      return second;
    }
  }
}

const tap = (name) => `tap:${name}`;
const keys = givenKeys.length > 0 ? givenKeys
  : phone ? [tap("screen"), tap("screen"), tap("1"), tap("Enter"), tap("screen"), tap("2"), tap("Enter")]
    : ["Enter", "Enter", "1\n", "Enter", "2\n"];

// A browser that cannot start has a status of its own, so that the caller can name that step.
let browser;
try {
  browser = await launchBrowser(engine);
} catch (error) {
  console.error(`the browser cannot start: ${error.message}`);
  process.exit(3);
}
try {
  const { page } = await openPage(browser, pagePath,
    { second: second ?? fumblingSecond(), viewport, touch: phone });
  let now = await waitBeyond(page, 0);
  for (const key of keys) {
    if (key === "tap:screen") {
      // In its margin, which the terminal never redraws (WebKit loses a tap on redrawn text).
      await page.tap({ css: "#terminal", corner: true });
    } else if (key.startsWith("tap:")) {
      await page.tap({ button: key.slice(4) });
      if (key !== "tap:Enter") {
        continue;
      }
    } else if (/^[A-Z][A-Za-z]+$|\+/.test(key)) {
      await page.press(key);
    } else {
      await typeText(page, key.replace(/\\n/g, "\n"));
    }
    now = await waitBeyond(page, now.waits);
  }
  // A tapped key stays pressed (:active) for a moment after the tap: the picture shows none.
  await page.waitFor(() => document.querySelector("#keys button:active") === null);
  await drawn(page);
  const screenBefore = await screenText(page);
  await page.screenshot(output);
  const screenAfter = await screenText(page);
  if (reportPath !== null) {
    const visibleKeys = await page.evaluate((size) => [...document.querySelectorAll("#keys button")]
      .filter((button) => {
        const box = button.getBoundingClientRect();
        return box.width > 0 && box.height > 0 && box.left >= 0 && box.top >= 0 &&
          box.right <= size.width && box.bottom <= size.height;
      })
      .map((button) => button.textContent), viewport);
    writeFileSync(reportPath, JSON.stringify({ screenBefore, screenAfter, visibleKeys }));
  }
  const requests = await page.requests();
  const errors = await page.errors();
  if (requests.length > 0 || errors.length > 0) {
    console.error(`the page asked for ${JSON.stringify(requests)}, errors ${JSON.stringify(errors)}`);
    process.exitCode = 1;
  }
} finally {
  await browser.close();
}
