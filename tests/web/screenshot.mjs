// Takes a screenshot of the web page in headless chromium after typing some keys, opened from
// disk with every request refused. With no keys given, it plays to a to-hit roll that fumbles:
// the page's clock is set to a second whose first to-hit roll is a natural 1 (found with the
// generator's model below), and the keys answer the menu and the weapon question.
//
// usage: node tests/web/screenshot.mjs PAGE_HTML OUTPUT_PNG WIDTHxHEIGHT [KEYS...]
// KEYS: a Playwright key name ("Enter", "ArrowUp") is pressed; any other text is typed, where
// "\n" presses Enter. Each key waits until the program waits again. A width under 600 is
// taken as a phone: touch, and on-screen keys tapped where the name of one is given as
// "tap:NAME", and "tap:screen" for a tap on the terminal.
import { launchBrowser, openPage, waitBeyond, typeText } from "./browser.mjs";

const [pagePath, output, size, ...givenKeys] = process.argv.slice(2);
const match = /^(\d+)x(\d+)$/.exec(size ?? "");
if (!pagePath || !output || !match) {
  console.error("usage: node tests/web/screenshot.mjs PAGE_HTML OUTPUT_PNG WIDTHxHEIGHT [KEYS...]");
  process.exit(2);
}
const viewport = { width: Number(match[1]), height: Number(match[2]) };
const phone = viewport.width < 600;

// The first second from 2026-12-13 on whose first to-hit roll is a natural 1.
function fumblingSecond() {
  for (let second = 1797120000; ; second += 1) {
    const state = (Math.imul(second >>> 0, 214013) + 2531011) >>> 0;
    if (((state >>> 16) & 0x7fff) % 20 + 1 === 1) {
      return second;
    }
  }
}

const tap = (name) => `tap:${name}`;
const keys = givenKeys.length > 0 ? givenKeys
  : phone ? [tap("screen"), tap("screen"), tap("1"), tap("Enter"), tap("screen"), tap("2"), tap("Enter")]
    : ["Enter", "Enter", "1\n", "Enter", "2\n"];

const browser = await launchBrowser();
try {
  const { page, requests, errors } = await openPage(browser, pagePath,
    { second: fumblingSecond(), viewport, touch: phone });
  let now = await waitBeyond(page, 0);
  for (const key of keys) {
    if (key === "tap:screen") {
      await page.tap("#terminal");
    } else if (key.startsWith("tap:")) {
      await page.getByRole("button", { name: key.slice(4), exact: true }).tap();
      if (key !== "tap:Enter") {
        continue;
      }
    } else if (/^[A-Z][A-Za-z]+$|\+/.test(key)) {
      await page.keyboard.press(key);
    } else {
      await typeText(page, key.replace(/\\n/g, "\n"));
    }
    now = await waitBeyond(page, now.waits);
  }
  await page.evaluate(() => new Promise((drawn) => window.dice.term.write("", drawn)));
  await page.screenshot({ path: output });
  if (requests.length > 0 || errors.length > 0) {
    console.error(`the page asked for ${JSON.stringify(requests)}, errors ${JSON.stringify(errors)}`);
    process.exitCode = 1;
  }
} finally {
  await browser.close();
}
