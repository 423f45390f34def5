// The page's answers at once, timed in the headless browser: a pool of 2147483647
// twenty-sided dice against one, each from the Enter that ends the count to the total drawn on
// the screen, the least of several runs each, taken in turn. Fails when the huge pool costs
// more than 10 times the one die, the native program's margin. Prints the time from the start
// of loading to the first screen drawn, and the page's size.
//
// usage: node tests/web/pool_benchmark.mjs [--engine chromium|firefox|webkit] PAGE_HTML
import { statSync } from "node:fs";
import { launchBrowser, openPage, firstScreenAt, timePools, takeEngineOption } from "./browser.mjs";

const argumentsGiven = process.argv.slice(2);
const engine = takeEngineOption(argumentsGiven);
const pagePath = argumentsGiven[0];
const RUNS = 7;
const MOST_TIMES = 10;
const HUGE = 2147483647;

const browser = await launchBrowser(engine);
let status = 0;
try {
  const loads = [];
  for (let load = 0; load < 3; load += 1) {
    const { page } = await openPage(browser, pagePath);
    loads.push(await firstScreenAt(page));
    await page.close();
  }
  const { page } = await openPage(browser, pagePath);
  const timings = await timePools(page, RUNS, HUGE);
  const requests = await page.requests();
  await page.close();
  const one = timings.least[1];
  const many = timings.least[HUGE];
  const ratio = many / one;
  console.log(`engine: ${engine} (${await browser.version()})`);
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
