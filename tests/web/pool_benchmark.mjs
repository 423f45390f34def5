// The page's answers at once, timed in the headless browser: a pool of 2147483647
// twenty-sided dice against one, each from the Enter that ends the count to the total drawn on
// the screen, the least of several runs each, taken in turn. Fails when the huge pool costs
// more than 10 times the one die, the native program's margin. Prints the time from the start
// of loading to the first screen drawn, and the page's size.
//
// usage: node tests/web/pool_benchmark.mjs PAGE_HTML
import { statSync } from "node:fs";
import { launchBrowser, openPage } from "./browser.mjs";

const pagePath = process.argv[2];
const RUNS = 7;
const MOST_TIMES = 10;
const HUGE = 2147483647;

const browser = await launchBrowser();
let status = 0;
try {
  const loads = [];
  for (let load = 0; load < 3; load += 1) {
    const { page, context } = await openPage(browser, pagePath);
    await page.waitForFunction(() => window.dice.firstScreenAt !== null);
    loads.push(await page.evaluate(() => window.dice.firstScreenAt));
    await context.close();
  }
  const { page, context, requests } = await openPage(browser, pagePath);
  await page.waitForFunction(() => window.dice.state !== "");
  // Past the two pauses of the start, to the menu.
  const timings = await page.evaluate(async ({ runs, huge }) => {
    const answer = async (text) => {
      const waited = window.dice.nextWait();
      window.dice.type(text);
      await waited;
    };
    await answer("\r");
    await answer("\r");
    const least = { 1: Infinity, [huge]: Infinity };
    const totals = { 1: [], [huge]: [] };
    for (let run = 0; run < runs; run += 1) {
      for (const count of [1, huge]) {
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
  }, { runs: RUNS, huge: HUGE });
  await context.close();
  const one = timings.least[1];
  const many = timings.least[HUGE];
  const ratio = many / one;
  console.log(`page: ${statSync(pagePath).size} bytes; first screen ${Math.min(...loads).toFixed(0)} ms ` +
    `after the page began to load (the least of ${loads.length} loads: ${loads.map((t) => t.toFixed(0)).join(", ")} ms)`);
  console.log(`answered at once in the page: one d20 ${one.toFixed(1)} ms, ${HUGE} d20 ${many.toFixed(1)} ms, ` +
    `the least of ${RUNS} runs each: ${ratio.toFixed(1)} times one die (at most ${MOST_TIMES})`);
  if (timings.totals[HUGE].some((total) => !total) || timings.totals[1].some((total) => !total)) {
    console.log(`a pool showed no total: ${JSON.stringify(timings.totals)}`);
    status = 1;
  }
  if (requests.length > 0) {
    console.log(`the page asked for ${JSON.stringify(requests)}`);
    status = 1;
  }
  if (ratio > MOST_TIMES) {
    console.log(`a pool of ${HUGE} dice costs ${ratio.toFixed(1)} times one die in the page: it is no longer answered at once`);
    status = 1;
  }
} finally {
  await browser.close();
}
process.exit(status);
