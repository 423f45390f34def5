// The web app's offline start in one browser engine, through the layer every page test uses
// (tests/web/engines.mjs): the app (web/make_app.mjs's folder) hosted from 127.0.0.1 under a
// sub-path (tests/web/static_host.mjs) is opened, its service worker becomes active and
// controls the page after one reload; then the host is stopped, and both a reload and a page
// of its own opened at the start URL in the same profile must show the first screen and play
// a roll, with no error from the page. The first screen's time after the start of the load is
// printed for each offline start.
// The pages pass by the browser's HTTP cache, as a player's do once the host's ten minutes are
// over: else Chromium and Firefox serve a new page at the start URL from that cache, worker or
// no worker. (WebKit's driver cannot turn it off; its automation session serves no such page
// from it.)
//
// usage: node tests/web/app_offline_test.mjs [--engine chromium|firefox|webkit] SITE
//   SITE  the app, a folder as make_app.mjs writes it
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  launchBrowser, beforeThePage, waitBeyond, playsARoll as playsARollIn, takeEngineOption, runTests,
  check, failure, PATIENCE_MILLISECONDS,
} from "./browser.mjs";
import { Host } from "./static_host.mjs";

const args = process.argv.slice(2);
const engine = takeEngineOption(args);
const [site] = args;
if (!site || args.length !== 1) {
  console.error("usage: node tests/web/app_offline_test.mjs [--engine chromium|firefox|webkit] SITE");
  process.exit(2);
}

// The page keeps the program's transcript (browser.mjs's beforeThePage) from its first run on
// where the engine runs it before the page's own script, and else from the moment the page
// has loaded: the first screen is then seen by the program's state alone, which is all that
// is read of it here.
async function readable(page) {
  await page.evaluate(beforeThePage, null);
}

// The first screen, then the menu, then a percentile roll: the app plays.
async function playsARoll(page, where) {
  await readable(page);
  return playsARollIn(page, where);
}

// Whether the engine gives the page service workers at all, and why not when it does not.
async function workersOffered(page) {
  const found = await page.evaluate(() => ({
    secure: window.isSecureContext, workers: "serviceWorker" in navigator, origin: location.origin,
  }));
  check(found.workers, `${engine} offers the page no service workers (navigator.serviceWorker is ` +
    `missing; secure context: ${found.secure}, origin ${found.origin})`);
}

// Waits until the app's worker is active and done activating (ready gives it while it may still
// be activating).
async function workerActive(page) {
  await page.evaluate(() => {
    navigator.serviceWorker.ready.then((registration) => { window.testWorker = registration.active; });
  });
  try {
    await page.waitFor(() => window.testWorker?.state === "activated");
  } catch {
    const registration = await page.evaluate(async () => {
      const found = await navigator.serviceWorker.getRegistration();
      return found ? ["installing", "waiting", "active"].map((role) => `${role}: ${found[role]?.state ?? "none"}`)
        .join(", ") : "none";
    });
    const note = await page.evaluate(() => document.getElementById("app-note")?.textContent ?? "");
    check(false, `no service worker became active in ${PATIENCE_MILLISECONDS} ms ` +
      `(registration: ${registration}; the page says ${JSON.stringify(note)})`);
  }
}

// A load that the engine reports as failed (no page to show) fails the start it belongs to.
async function loaded(where, load) {
  try {
    return await load();
  } catch (error) {
    throw new failure(`${where}: the page did not load: ${error.message.split("\n")[0]}`);
  }
}

// The state of the worker that controls the page, once it is no longer activating (null if
// none controls it).
async function controller(page) {
  await page.waitFor(() => navigator.serviceWorker.controller?.state !== "activating").catch(() => {});
  return page.evaluate(() => navigator.serviceWorker.controller?.state ?? null);
}

// What a page has reported, and asked of origins other than the host's.
async function faults(page, origin, where) {
  const errors = await page.errors();
  check(errors.length === 0, `${where}: the page reported errors: ${JSON.stringify(errors)}`);
  const foreign = (await page.requests()).filter((address) => !address.startsWith(`${origin}/`));
  check(foreign.length === 0, `${where}: the page asked for ${JSON.stringify(foreign)}`);
}

const host = await new Host(site).start();
const origin = new URL(host.url).origin;
const startUrl = new URL(JSON.parse(readFileSync(join(site, "manifest.webmanifest"), "utf8")).start_url,
  host.url).href;
const browser = await launchBrowser(engine);
const starts = [];

const tests = [
  ["a service worker controls the app after one reload; with the host stopped, a reload and a " +
   "page of its own at the start URL show the first screen and play a roll", async () => {
    const page = await browser.newPage({
      url: host.url, viewport: { width: 1000, height: 700 }, origin, cache: false,
      first: browser.canRunFirst ? { script: beforeThePage, argument: null } : null,
    });
    await readable(page);
    await waitBeyond(page, 0);
    await workersOffered(page);
    await workerActive(page);
    // (WebKit's page keeps its own record of errors, which a reload starts anew.)
    await faults(page, origin, "first visit");
    await page.reload();
    await readable(page);
    await waitBeyond(page, 0);
    const state = await controller(page);
    check(state === "activated", `no service worker controls the page after one reload (${state})`);
    await faults(page, origin, "online reload");

    await host.stop();
    await loaded("offline reload", () => page.reload());
    starts.push(["reload", await playsARoll(page, "offline reload")]);
    // (In WebKit the driver drives the new page from here on, in the first one's place.)
    await faults(page, origin, "offline reload");
    const tab = await loaded("offline start URL", () => page.beside(startUrl));
    starts.push(["a page of its own at the start URL", await playsARoll(tab, "offline start URL")]);
    check(await controller(tab) === "activated", "the page at the start URL has no service worker in control");
    await faults(tab, origin, "offline start URL");
  }],
];

const status = await runTests(tests, {
  summary: engine,
  async close() {
    await browser.close();
    await host.stop();
    for (const [how, milliseconds] of starts) {
      console.log(`offline start in ${engine} (${how}): first screen ${Math.round(milliseconds)} ms ` +
        "after the load began");
    }
  },
});
process.exit(status);
