// The web page in Debian's chromium, headless, opened from disk with every request refused:
// keys, pastes and taps as a player gives them, compared with the same answers typed plainly
// into a page whose clock shows the same second (the whole dialogue against the native
// program is the same-rolls test's, which plays the page through tests/web/driver.mjs).
//
// usage: node tests/web/page_test.mjs PAGE_HTML
import {
  launchBrowser, openPage, progress, waitBeyond, screenText, screenShows, expectedScreen, typeText,
} from "./browser.mjs";
import { texts, menuPrompt, firstScreen } from "./program_texts.mjs";

const pagePath = process.argv[2];
if (!pagePath) {
  console.error("usage: node tests/web/page_test.mjs PAGE_HTML");
  process.exit(2);
}

// Seconds far past 2038, where a 32-bit clock would have ended.
const SECOND = 4102444800 + 12345;
const LATER_SECOND = SECOND + 977;
const PHONE = { width: 390, height: 844 };

class failure extends Error {}

function check(condition, message) {
  if (!condition) {
    throw new failure(message);
  }
}

const browser = await launchBrowser();

// A page of its own for one test, checked at the end for errors and requests.
async function withPage(options, body) {
  const opened = await openPage(browser, pagePath, { second: SECOND, ...options });
  try {
    await body(opened);
    check(opened.errors.length === 0, `the page reported errors: ${JSON.stringify(opened.errors)}`);
    check(opened.requests.length === 0, `the page asked for ${JSON.stringify(opened.requests)}`);
  } finally {
    await opened.context.close();
  }
}

// Waits for the program's next wait after `now` and says which kind it is.
async function next(page, now, kind) {
  const reached = await waitBeyond(page, now.waits);
  check(reached.state === kind, `expected the program to wait for ${kind || "nothing"}, ` +
    `it is at "${reached.state}" after:\n${reached.transcript.slice(-300)}`);
  return reached;
}

async function first(page) {
  return next(page, { waits: 0 }, "key");
}

// A key pressed, or text typed, and the program's next wait, of the kind given.
async function press(page, now, key, kind) {
  await page.keyboard.press(key);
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
        await page.keyboard.press("Enter");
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
function nothingPending(page) {
  return page.evaluate(() => !window.dice.inputPending());
}

// A paste as the browser delivers one: the clipboard's text in a paste event.
function paste(page, text) {
  return page.evaluate((pasted) => {
    const data = new DataTransfer();
    data.setData("text/plain", pasted);
    document.querySelector(".xterm-helper-textarea").dispatchEvent(
      new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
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
    const question = texts.another;
    const shownAt = plain.indexOf(question) + question.length;
    check(shownAt >= question.length, "the plain session never asks for another choice");
    const reference = plain.slice(0, shownAt) + "1 8 " + plain.slice(shownAt);
    await withPage({}, async ({ page }) => {
      let now = await first(page);
      await page.keyboard.insertText("👍🏽");
      now = await next(page, now, "key");
      check(await nothingPending(page), "the emoji left something behind");
      now = await press(page, now, "ArrowUp", "answer");
      check(await nothingPending(page), "the arrow key left something behind");
      now = await answer(page, now, "8\n", "key");
      // One burst: a key that is no answer, and answers typed with it.
      await page.keyboard.insertText("é1 8 ");
      now = await next(page, now, "key");
      sameAs(reference.slice(0, now.transcript.length), now.transcript, "after é1 8");
      now = await press(page, now, "Enter", "answer");
      check(await nothingPending(page), "Enter at the pause left something behind");
      await typeText(page, "2\n");
      now = await untilEnded(page, now);
      sameAs(reference, now.transcript, "keys at the pauses");
    });
  }],

  ["Backspace and Ctrl-U edit an answer as in a terminal", async () => {
    const reference = await plainTranscript(["3", "2", "2"]);
    await withPage({}, async ({ page }) => {
      let now = await toMenu(page);
      await typeText(page, "9");
      await page.keyboard.press("Backspace");
      await typeText(page, "3");
      const edited = await screenShows(page, expectedScreen(now.transcript, [[now.transcript.length, "3"]]));
      check(edited.endsWith(`${menuPrompt}3`), `the line shows ${JSON.stringify(edited.slice(-40))}`);
      now = await press(page, now, "Enter", "answer");
      await typeText(page, "777");
      await page.keyboard.press("Control+u");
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
      await page.evaluate(() => window.dice.type("1\r7\r2147483647\r\r"));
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
      await page.keyboard.press("Enter");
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
      await page.keyboard.press("Alt+Enter");
      await page.waitForFunction(() => document.fullscreenElement !== null);
      const still = await progress(page);
      check(still.state === "key" && still.waits === now.waits, "Alt+Enter ended the pause");
      check(await nothingPending(page), "Alt+Enter left something behind");
      await page.keyboard.press("Alt+Enter");
      await page.waitForFunction(() => document.fullscreenElement === null);
      await page.click("#terminal");
      now = await next(page, now, "key");
      await page.click("#terminal");
      now = await next(page, now, "answer");
      await page.click("#terminal");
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
      const ended = page.getByRole("status");
      await ended.waitFor({ state: "visible" });
      // Nobody reads now: an on-screen key does nothing, not even an echo.
      const lastScreen = await screenText(page);
      await page.getByRole("button", { name: "5", exact: true }).click();
      check(await screenText(page) === lastScreen && !(await page.evaluate(() => window.dice.inputPending())),
        "a key after the end was taken");
      check((await ended.textContent()).includes("ended"), "the page does not say that the program ended");
      const again = page.getByRole("button", { name: "Play again" });
      await page.evaluate((later) => { window.testSecond = later; }, LATER_SECOND);
      await again.click();
      await page.waitForFunction(() => window.dice.runs === 2 && window.dice.state !== "");
      check(await screenShows(page, firstScreen) === firstScreen, "the second run does not start on a clear screen");
      check(await ended.isHidden(), "the end is still shown");
      now = await progress(page);
      const answers = ["8", "2"];
      while (now.state !== "ended") {
        if (now.state === "key") {
          await page.keyboard.press("Enter");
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
      await page.keyboard.press("Control+c");
      now = await untilEnded(page, now);
      // The end of input on a terminal: one line end, so that what follows starts on a line
      // of its own.
      check(now.transcript.endsWith(`${texts.pause}${texts.clear}${texts.another}\n`),
        `Ctrl-C at the pause: ${JSON.stringify(now.transcript.slice(-120))}`);
      await page.getByRole("button", { name: "Play again" }).press("Enter");
      await page.waitForFunction(() => window.dice.runs === 2 && window.dice.state !== "");
      now = await progress(page);
      now = await press(page, now, "Enter", "key");
      now = await press(page, now, "Enter", "answer");
      await page.keyboard.press("Control+d");
      now = await untilEnded(page, now);
      check(now.transcript.endsWith(`${menuPrompt}\n`), "Ctrl-D at the menu did not end it there");
    });
  }],

  ["on a phone held upright the on-screen keys and taps play a whole roll, everything fits, " +
   "and lines wrap as on a narrow terminal", async () => {
    const reference = await plainTranscript(["8", "1", "4", "12", "1", "3", "-7", "2"]);
    await withPage({ viewport: PHONE, touch: true }, async ({ page }) => {
      const fits = await page.evaluate(() => {
        const root = document.documentElement;
        const boxes = [...document.querySelectorAll("#terminal, #keys button")].map((element) => {
          const box = element.getBoundingClientRect();
          return box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight;
        });
        return {
          overflow: root.scrollWidth > root.clientWidth || root.scrollHeight > root.clientHeight,
          outside: boxes.filter((inside) => !inside).length,
          font: window.dice.term.options.fontSize,
          cols: window.dice.term.cols,
        };
      });
      check(!fits.overflow, "the page scrolls at 390 x 844");
      check(fits.outside === 0, `${fits.outside} of the terminal and keys lie outside the screen`);
      check(fits.font >= 14 && fits.cols < 80, `font ${fits.font} px, ${fits.cols} columns`);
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
          await page.getByRole("button", { name, exact: true }).tap();
        }
      };
      await shows();
      await page.tap("#terminal");
      now = await next(page, now, "key");
      await shows();
      await page.tap("#terminal");
      now = await next(page, now, "answer");
      await keys(["8", "Enter"]);
      now = await next(page, now, "key");
      await page.tap("#terminal");
      now = await next(page, now, "answer");
      await keys(["1", "Enter"]);
      now = await next(page, now, "answer");
      // 3, erased, then 4: eight-sided dice.
      echoes.push([now.transcript.length, "4"]);
      for (const name of ["3", "⌫", "4", "Enter"]) {
        await page.getByRole("button", { name, exact: true }).tap();
      }
      now = await next(page, now, "answer");
      await keys(["1", "2", "Enter"]);
      now = await next(page, now, "key");
      await shows();
      await page.tap("#terminal");
      now = await next(page, now, "answer");
      await keys(["1", "Enter"]);
      now = await next(page, now, "answer");
      await keys(["3", "Enter"]);
      now = await next(page, now, "answer");
      await keys(["-", "7", "Enter"]);
      now = await next(page, now, "key");
      await shows();
      await page.tap("#terminal");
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
      await page.waitForFunction((notice) =>
        (document.querySelector(".xterm-accessibility-tree")?.textContent ?? "").includes(notice), texts.notice.trim());
      for (const name of ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-", "⌫", "Enter"]) {
        check(await page.getByRole("button", { name, exact: true }).count() === 1, `no button named ${name}`);
      }
      const wide = await page.evaluate(() => window.dice.term.cols);
      await page.setViewportSize({ width: 640, height: 480 });
      await page.waitForFunction((before) => window.dice.term.cols < before, wide);
      check(await screenText(page) === firstScreen,
        "the screen changed on resize");
    });
  }],
];

// DICE_WEB_TESTS: only the tests whose names hold these words, when trying one by hand.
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
  await browser.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
