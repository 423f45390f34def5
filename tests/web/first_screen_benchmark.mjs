// How soon the first screen comes, in one browser engine (tests/web/engines.mjs), for the
// one-file page and for the web app, both served from 127.0.0.1 as GitHub Pages serves them
// (tests/web/static_host.mjs): from the start of the navigation to the first screen painted (the
// page's own window.dice.firstScreenAt, the frame that paints the screen the HTML brings), and
// to the program ready, its pause drawn in the terminal and waiting for a key (readyAt). A cold load is the first
// load of its address in a browser just started, with nothing kept; a warm load is a load of the
// same address in that browser afterwards (a tab of its own; in WebKit its one tab), with what
// the host let it keep (and the app's service worker, once active). The engine is started anew for each cold load; the loads of the page
// and of the app alternate within each start, so that a burst of load elsewhere spoils a load of
// each rather than all of one.
//
// Beside them, measured alike in the same run, a light static page of the host's: the first
// screen's text in a <pre>, its time taken in the first animation frame after it is parsed,
// which shows what this machine and engine take at this moment for a page that does nothing.
//
// Prints the median and the spread of the cold loads, and the least and the median of the warm
// ones, beside the goal (a warm load within 150 ms). On a shared 2-core machine every load takes
// several times longer while the other work is heavy (a load average of 15 here made the page's
// warm median 1.0-1.7 s, the light page's 15-130 ms, the ratio of the two swinging from 7 to 70
// between engines), so it fails only on a wide margin: when the median warm load of the page or
// the app takes over 5 s, over 30 times the goal; and when a load shows no first screen.
//
// usage: node tests/web/first_screen_benchmark.mjs [--engine chromium|firefox|webkit] PAGE_HTML APP
//   PAGE_HTML  the one-file page; APP  the web app, a folder as web/make_app.mjs writes it
import { cpSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser, takeEngineOption, PATIENCE_MILLISECONDS } from "./engines.mjs";
import { firstScreen as firstScreenText, pausePrompt } from "./program_texts.mjs";
import { Host } from "./static_host.mjs";
import { escapeHtml } from "../../web/first_screen.mjs";

const args = process.argv.slice(2);
const engine = takeEngineOption(args);
if (args.length !== 2) {
  console.error("usage: node tests/web/first_screen_benchmark.mjs [--engine chromium|firefox|webkit] PAGE_HTML APP");
  process.exit(2);
}
const [pagePath, appFolder] = args;

const STARTS = 3;
const WARM_LOADS = 2;
const GOAL_MILLISECONDS = 150;
const MOST_MILLISECONDS = 5000;
const VIEWPORT = { width: 1280, height: 800 };

// The host's folder: the page beside the app, as one site may hold both.
const root = mkdtempSync(join(tmpdir(), "dice-first-screen-"));
cpSync(pagePath, join(root, "dice.html"));
cpSync(appFolder, join(root, "app"), { recursive: true });
writeFileSync(join(root, "baseline.html"), `<!doctype html><html lang="en"><meta charset="utf-8">
<title>baseline</title><pre id="screen">${escapeHtml(firstScreenText)}</pre><script>
requestAnimationFrame(() => {
  const now = performance.now();
  window.dice = { firstScreenAt: now, readyAt: now, screenText: () => document.getElementById("screen").textContent };
});
</script></html>
`);
const host = await new Host(root).start();
const targets = [
  { name: "page", url: `${host.url}dice.html`, worker: false },
  { name: "app", url: `${host.url}app/`, worker: true },
  { name: "baseline", url: `${host.url}baseline.html`, worker: false },
];

// The first screen's time in the page, once the page shows it; fails naming what it shows else.
async function firstScreen(page, where) {
  try {
    await page.waitFor(() => typeof window.dice?.firstScreenAt === "number");
    await page.waitFor((prompt) => window.dice.screenText().includes(prompt), pausePrompt.trimEnd(), 5000);
    await page.waitFor(() => typeof window.dice.readyAt === "number");
  } catch (error) {
    const shown = await page.evaluate(() => document.body?.innerText ?? "").catch(() => "");
    throw new Error(`${where}: no first screen (${error.message.split("\n")[0]}); the page shows ` +
      `${JSON.stringify(shown.slice(0, 200))}`);
  }
  return page.evaluate(() => ({ shown: window.dice.firstScreenAt, ready: window.dice.readyAt }));
}

// Waits until the app's service worker is active, as it is for a player who comes back.
async function workerActive(page, where) {
  await page.evaluate(() => {
    navigator.serviceWorker.ready.then((registration) => { window.benchmarkWorker = registration.active; });
  });
  await page.waitFor(() => window.benchmarkWorker?.state === "activated", undefined, PATIENCE_MILLISECONDS)
    .catch(() => { throw new Error(`${where}: the app's service worker did not become active`); });
}

const times = Object.fromEntries(targets.map(({ name }) => [name, { cold: [], warm: [], ready: [] }]));
// keep(name, kind, load): a load's first screen, and when the program was ready in it.
const keep = (name, kind, { shown, ready }) => {
  times[name][kind].push(shown);
  times[name].ready.push(ready);
};
let version = "";
try {
  await measure();
} finally {
  await host.stop();
  rmSync(root, { recursive: true, force: true });
}

async function measure() {
  for (let start = 1; start <= STARTS; start += 1) {
    const browser = await launchBrowser({ engine });
    try {
      version = await browser.version();
      for (const target of targets) {
        const where = `${target.name}, start ${start}`;
        const options = { url: target.url, viewport: VIEWPORT, origin: `http://127.0.0.1:${host.port}`, intercept: false };
        const cold = await browser.newPage(options);
        keep(target.name, "cold", await firstScreen(cold, `${where}, cold`));
        if (target.worker) {
          await workerActive(cold, where);
        }
        for (let load = 1; load <= WARM_LOADS; load += 1) {
          // In a tab that WebKit's driver opens beside another, the light page's animation
          // frame never came here; a new page of the same browser is its one tab, same cache.
          const warm = engine === "webkit" ? await browser.newPage(options) : await cold.beside(target.url);
          keep(target.name, "warm", await firstScreen(warm, `${where}, warm load ${load}`));
          await warm.close();
        }
        await cold.close();
      }
    } finally {
      await browser.close();
    }
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const listed = (values) => values.map((value) => value.toFixed(0)).join(", ");

console.log(`engine: ${engine} (${version}); first screen after the start of the navigation, served as ` +
  `GitHub Pages serves it, ${STARTS} cold loads and ${STARTS * WARM_LOADS} warm:`);
let status = 0;
for (const { name } of targets) {
  const { cold, warm, ready } = times[name];
  console.log(`  ${name === "baseline" ? "a light static page" : name}: cold median ${median(cold).toFixed(0)} ms ` +
    `(${listed(cold)}); warm least ${Math.min(...warm).toFixed(0)} ms, median ${median(warm).toFixed(0)} ms ` +
    `(${listed(warm)})${name === "baseline" ? "" : `; goal: warm within ${GOAL_MILLISECONDS} ms; ` +
      `the program ready: median ${median(ready).toFixed(0)} ms of all loads (${listed(ready)})`}`);
  if (name !== "baseline" && median(warm) > MOST_MILLISECONDS) {
    console.log(`  the ${name}'s warm first screen takes over ${MOST_MILLISECONDS} ms in ${engine}`);
    status = 1;
  }
}
process.exit(status);
