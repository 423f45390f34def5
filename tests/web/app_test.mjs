// The web app (web/make_app.mjs) hosted as a static host hosts it: served from 127.0.0.1 under
// a sub-path by a server of the test's own, which answers `Cache-Control: max-age=600` as
// GitHub Pages does, and which the test stops to take the network away. In Debian's chromium,
// through the DevTools protocol: the manifest and installability, a service worker in control
// after one reload, an offline start (a reload and a fresh tab at the start URL) that plays a
// roll, a second release at the same address that takes over within two starts and leaves no
// cache of the first, an upload cut short, storage cleared; then, in a headful `--app` window
// under an Xvfb of the test's own (the browser's standalone display), a phone's portrait and
// landscape with touch and an iPhone's safe-area insets, every on-screen key inside the screen
// and above the home indicator.
//
// usage: node tests/web/app_test.mjs SITE SECOND_SITE PAGE_HTML
//   SITE, SECOND_SITE  two releases of the app, folders as make_app.mjs writes them
//   PAGE_HTML          the one-file page, which must keep away from workers from disk
// DICE_WEB_TESTS: only the tests whose names hold these words. DICE_APP_SHOTS: a folder for
// the screenshots of the phone's screens.
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { cpSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { Host } from "./static_host.mjs";
import { createRequire } from "node:module";
import * as watched from "./browser.mjs";
import {
  launchBrowser, openPage, beforeThePage, runTests, check, failure, PATIENCE_MILLISECONDS,
} from "./browser.mjs";
import { onPath } from "./engines.mjs";

const require = createRequire(import.meta.url);
const { chromium } = require(resolve(import.meta.dirname, "../../web/node_modules/playwright-core"));

// What only Chromium's DevTools protocol shows (installability, the manifest, a standalone
// window) is asked of Playwright's Chromium here; browser.mjs reads the program's progress
// through the interface of the engine layer's pages, which this gives a Playwright page.
function engineView(page) {
  return {
    runsBefore: 0,
    evaluate: (script, argument) => page.evaluate(script, argument),
    waitFor: (script, argument, milliseconds = PATIENCE_MILLISECONDS) =>
      page.waitForFunction(script, argument, { polling: 10, timeout: milliseconds }),
    press: (key) => page.keyboard.press(key),
    type: (text) => page.keyboard.type(text),
  };
}
const waitBeyond = (page, waits) => watched.waitBeyond(engineView(page), waits);

const [firstSite, secondSite, pagePath] = process.argv.slice(2);
if (!pagePath) {
  console.error("usage: node tests/web/app_test.mjs SITE SECOND_SITE PAGE_HTML");
  process.exit(2);
}
// An iPhone 13/14's screen and the parts of it that the notch and home indicator take.
const PORTRAIT = { width: 390, height: 844, insets: { top: 47, bottom: 34, left: 0, right: 0 } };
const LANDSCAPE = { width: 844, height: 390, insets: { top: 0, bottom: 21, left: 47, right: 47 } };


const versionOf = (site) =>
  /<meta name="dice-version" content="([^"]*)">/.exec(readFileSync(join(site, "index.html"), "utf8"))?.[1];

// A copy of a site that lacks one file, as an upload cut short leaves it.
function withoutFile(site, missing) {
  const folder = mkdtempSync(join(tmpdir(), "dice-app-partial-"));
  try {
    cpSync(site, folder, { recursive: true });
    rmSync(join(folder, missing));
  } catch (error) {
    rmSync(folder, { recursive: true, force: true });
    throw error;
  }
  return folder;
}

// How the page compiled the program's wasm, in window.testCompiled: "streaming" while it came
// in (WebAssembly.instantiateStreaming, which takes only a response of type application/wasm),
// "whole" from bytes already in memory (Emscripten's fallback, which says so only on the
// console's warnings).
function recordCompilation() {
  window.testCompiled = [];
  const streaming = WebAssembly.instantiateStreaming;
  WebAssembly.instantiateStreaming = (source, imports) =>
    streaming.call(WebAssembly, source, imports).then((result) => {
      window.testCompiled.push("streaming");
      return result;
    }, (error) => {
      window.testCompiled.push(`streaming failed: ${error}`);
      throw error;
    });
  const whole = WebAssembly.instantiate;
  WebAssembly.instantiate = (...values) => {
    window.testCompiled.push("whole");
    return whole.apply(WebAssembly, values);
  };
}

async function compiledWhileStreaming(page, where) {
  const compiled = await page.evaluate(() => window.testCompiled);
  check(JSON.stringify(compiled) === JSON.stringify(["streaming"]),
    `${where}: the wasm was compiled ${JSON.stringify(compiled)}, not while it streamed in`);
}

// --- the browser -----------------------------------------------------------------------------
const browser = await launchBrowser();

// A fresh profile of its own for one test, with the app's host at `root`: a profile on disk,
// as a player's, since the browser installs no app from a private (incognito) one.
async function withApp(root, body) {
  const host = await new Host(root).start();
  const profile = mkdtempSync(join(tmpdir(), "dice-app-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: onPath("chromium"),
    headless: true,
    viewport: { width: 1000, height: 700 },
    args: [
      "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
    ],
  });
  context.setDefaultTimeout(PATIENCE_MILLISECONDS);
  const errors = [];
  const watch = (page) => {
    page.on("pageerror", (error) => errors.push(error.message));
    page.on("console", (message) => {
      // A page that the stopped host cannot give is the test's doing, not the app's.
      if (message.type() === "error" && !/ERR_CONNECTION_REFUSED|Failed to load resource/.test(message.text())) {
        errors.push(message.text());
      }
    });
  };
  await context.addInitScript(beforeThePage);
  await context.addInitScript(recordCompilation);
  context.on("page", watch);
  try {
    const page = context.pages()[0] ?? await context.newPage();
    watch(page);
    await body({ host, context, page, errors });
    check(errors.length === 0, `the app reported errors: ${JSON.stringify(errors)}`);
  } finally {
    await context.close();
    await host.stop();
    rmSync(profile, { recursive: true, force: true });
  }
}

// The first screen, then the menu, then a percentile roll: the app plays.
const playsARoll = (page, where) => watched.playsARoll(engineView(page), where);

// A promise of the page's, given PATIENCE_MILLISECONDS: a page that never gets there fails.
async function within(promise, what) {
  let timer;
  const late = new Promise((_, fail) => {
    timer = setTimeout(() => fail(new failure(`${what}: not after ${PATIENCE_MILLISECONDS} ms`)),
      PATIENCE_MILLISECONDS);
  });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

const workerReady = (page) => within(page.evaluate(() => navigator.serviceWorker.ready.then(() => true)),
  "no service worker became active");

// What the page says of the app under the screen, once it says something (null if it does not).
async function noteShown(page) {
  try {
    await page.waitForFunction(() => document.getElementById("app-note")?.textContent, null,
      { polling: 50 });
    return await page.evaluate(() => document.getElementById("app-note").textContent);
  } catch {
    return null;
  }
}

const controlled = (page) => page.evaluate(() => navigator.serviceWorker?.controller?.state ?? null);
const shownVersion = (page) =>
  page.evaluate(() => document.querySelector('meta[name="dice-version"]')?.content ?? null);
const cacheNames = (page) => page.evaluate(() => caches.keys());

// Opens the app and reloads it once: a worker must then be in control.
async function installed(page, host) {
  await page.goto(host.url);
  await waitBeyond(page, 0);
  await workerReady(page);
  await page.reload();
  await waitBeyond(page, 0);
  const state = await controlled(page);
  check(state === "activated", `no service worker controls the page after one reload (${state})`);
}

// Waits until the browser keeps exactly the cache of `site`'s release, holding that site's
// files byte for byte.
async function keepsOnly(page, site, what, milliseconds = PATIENCE_MILLISECONDS) {
  const version = versionOf(site);
  const deadline = Date.now() + milliseconds;
  let names = await cacheNames(page);
  while (!(names.length === 1 && names[0].startsWith(`dice ${version} `)) && Date.now() < deadline) {
    await new Promise((done) => setTimeout(done, 50));
    names = await cacheNames(page);
  }
  if (!(names.length === 1 && names[0].startsWith(`dice ${version} `))) {
    const workers = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return ["installing", "waiting", "active"].map((role) => `${role}: ${registration?.[role]?.state ?? "none"}`)
        .join(", ");
    });
    check(false, `${what}: the caches are ${JSON.stringify(names)}, not release ${version}'s alone ` +
      `(workers: ${workers})`);
  }
  const kept = await page.evaluate(async () => {
    const digests = {};
    const cache = await caches.open((await caches.keys())[0]);
    for (const request of await cache.keys()) {
      const bytes = new Uint8Array(await crypto.subtle.digest("SHA-256",
        await (await cache.match(request)).arrayBuffer()));
      digests[request.url] = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
    }
    return digests;
  });
  const base = page.url().replace(/[^/]*$/, "");
  // (The browser keeps the worker itself, outside the app's cache.)
  for (const name of ["index.html", "dice.wasm", "manifest.webmanifest", "icons/dice-192.png", "icons/dice.svg"]) {
    const expected = createHash("sha256").update(readFileSync(join(site, name))).digest("hex");
    check(kept[new URL(name, base).href] === expected,
      `${what}: the cache holds a ${name} that is not release ${version}'s`);
  }
}

const offlineStarts = [];

const tests = [
  ["the manifest parses with no errors, the app is installable, and a service worker " +
   "controls the page after one reload", async () => {
    await withApp(firstSite, async ({ host, page }) => {
      await page.goto(host.url);
      await waitBeyond(page, 0);
      await compiledWhileStreaming(page, "the first visit");
      const wasm = await page.context().request.get(new URL("dice.wasm", host.url).href);
      check(wasm.ok() && wasm.headers()["content-type"] === "application/wasm",
        `the host's dice.wasm: ${wasm.status()} ${wasm.headers()["content-type"]}`);
      check(!(await page.content()).includes('id="dice-wasm"'), "the app's page holds the wasm inside");
      const protocol = await page.context().newCDPSession(page);
      const manifest = await protocol.send("Page.getAppManifest");
      check(manifest.url === new URL("manifest.webmanifest", host.url).href,
        `the manifest's address is ${JSON.stringify(manifest.url)}`);
      check(manifest.errors.length === 0, `the manifest has errors: ${JSON.stringify(manifest.errors)}`);
      const data = JSON.parse(manifest.data || "{}");
      for (const [field, value] of [["name", "dice"], ["short_name", "dice"], ["start_url", "./"],
        ["scope", "./"], ["display", "standalone"], ["background_color", "#000000"],
        ["theme_color", "#000000"]]) {
        check(data[field] === value, `the manifest's ${field} is ${JSON.stringify(data[field])}`);
      }
      const icons = (data.icons ?? []).map((icon) => `${icon.sizes} ${icon.type} ${icon.purpose ?? "any"}`);
      for (const icon of ["192x192 image/png any", "512x512 image/png any",
        "512x512 image/png maskable", "any image/svg+xml any"]) {
        check(icons.includes(icon), `the manifest lacks the icon ${icon}: ${JSON.stringify(icons)}`);
      }
      await workerReady(page);
      await page.reload();
      await waitBeyond(page, 0);
      const state = await controlled(page);
      check(state === "activated", `no service worker controls the page after one reload (${state})`);
      const { installabilityErrors } = await protocol.send("Page.getInstallabilityErrors");
      check(installabilityErrors.length === 0,
        `not installable: ${JSON.stringify(installabilityErrors)}`);
      const touchIcon = await page.evaluate(() => document.querySelector('link[rel="apple-touch-icon"]')?.href);
      const touchResponse = touchIcon ? await page.context().request.get(touchIcon) : null;
      check(touchResponse?.ok(), `the apple-touch-icon ${touchIcon} cannot be fetched`);
      const png = await touchResponse.body();
      check(png.readUInt32BE(16) === 180 && png.readUInt32BE(20) === 180,
        "the apple-touch-icon is not 180 x 180 pixels");
      await keepsOnly(page, firstSite, "after the first visit");
    });
  }],

  ["with the host stopped, a reload and a fresh tab at the start URL show the first screen " +
   "and play a roll", async () => {
    await withApp(firstSite, async ({ host, context, page }) => {
      await installed(page, host);
      const startUrl = new URL(JSON.parse(readFileSync(join(firstSite, "manifest.webmanifest"))).start_url,
        host.url).href;
      await host.stop();
      // Nothing from the browser's HTTP cache, which would give the app's files for the host's
      // ten minutes, worker or no worker: what plays now is what the worker kept.
      await (await context.newCDPSession(page)).send("Network.clearBrowserCache");
      await page.reload();
      offlineStarts.push(["reload", await playsARoll(page, "offline reload")]);
      await compiledWhileStreaming(page, "offline reload");
      const tab = await context.newPage();
      await tab.goto(startUrl);
      offlineStarts.push(["fresh tab", await playsARoll(tab, "offline fresh tab")]);
      await compiledWhileStreaming(tab, "offline fresh tab");
      check(await shownVersion(tab) === versionOf(firstSite), "the offline tab is no release of the app");
    });
  }],

  ["a second release hosted over the first reaches the player within two starts, whole, " +
   "and the first one's cache is gone", async () => {
    await withApp(firstSite, async ({ host, page }) => {
      await installed(page, host);
      host.root = secondSite;
      // The first start after the upload: the release in use, while the new one is fetched.
      await page.reload();
      const first = await shownVersion(page);
      check(first === versionOf(firstSite) || first === versionOf(secondSite),
        `the first start shows ${first}`);
      await playsARoll(page, "the first start after the upload");
      await keepsOnly(page, secondSite, "after the first start");
      await page.reload();
      check(await shownVersion(page) === versionOf(secondSite),
        `the second start shows release ${await shownVersion(page)}, not ${versionOf(secondSite)}`);
      await playsARoll(page, "the second start after the upload");
      // And the new release starts offline.
      await host.stop();
      await page.reload();
      check(await shownVersion(page) === versionOf(secondSite), "offline, the release changed back");
      await playsARoll(page, "offline after the update");
    });
  }],

  ["an upload cut short (a file missing) keeps the release in use whole and says why; the " +
   "whole upload then takes over", async () => {
    const partial = withoutFile(secondSite, "icons/dice-512.png");
    try {
      await withApp(firstSite, async ({ host, page }) => {
        await installed(page, host);
        host.root = partial;
        for (const start of [1, 2, 3]) {
          await page.reload();
          check(await shownVersion(page) === versionOf(firstSite),
            `start ${start} after a partial upload shows release ${await shownVersion(page)}`);
          await playsARoll(page, `start ${start} after a partial upload`);
        }
        const note = await noteShown(page);
        check(note?.includes("404 for icons/dice-512.png"), `the page says ${JSON.stringify(note)}`);
        await keepsOnly(page, firstSite, "after a partial upload");
        host.root = secondSite;
        // The whole upload's release is installed at the next start and takes over once the
        // browser lets its worker in, which Chromium does when the worker in use has no request
        // in flight: after the failed installs above, on a loaded machine, that was seen to take
        // a start more than the two of a plain update. So further starts are allowed here, a
        // few, each waiting for the new release's cache to be the only one.
        const starts = [];
        for (let start = 1; start <= 4 && await shownVersion(page) !== versionOf(secondSite); start += 1) {
          await page.reload();
          await waitBeyond(page, 0);
          starts.push(await shownVersion(page));
          await keepsOnly(page, secondSite, `start ${start} after the whole upload`, start < 4 ? 10000 : undefined)
            .catch((error) => { if (start === 4) { throw error; } });
        }
        check(await shownVersion(page) === versionOf(secondSite),
          `the whole upload did not take over in four starts: ${JSON.stringify(starts)}`);
        await keepsOnly(page, secondSite, "after the whole upload took over");
      });
    } finally {
      rmSync(partial, { recursive: true, force: true });
    }
  }],

  ["storage cleared under the worker: offline the app says what is wrong, and it plays again " +
   "once the host is back", async () => {
    await withApp(firstSite, async ({ host, page }) => {
      await installed(page, host);
      const protocol = await page.context().newCDPSession(page);
      await protocol.send("Storage.clearDataForOrigin",
        { origin: new URL(host.url).origin, storageTypes: "cache_storage" });
      check((await cacheNames(page)).length === 0, "the caches were not cleared");
      await host.stop();
      await page.reload();
      const text = await page.evaluate(() => document.body?.innerText ?? "");
      check(text.includes("not kept on this device"), `offline with no cache the page says ${JSON.stringify(text)}`);
      await host.start();
      await page.reload();
      await playsARoll(page, "with the host back");
    });
  }],

  ["storage refused (a quota too small for the app): the page says so and plays on from the " +
   "network", async () => {
    await withApp(firstSite, async ({ host, page }) => {
      const protocol = await page.context().newCDPSession(page);
      await protocol.send("Storage.overrideQuotaForOrigin",
        { origin: new URL(host.url).origin, quotaSize: 1000 });
      await page.goto(host.url);
      const note = await noteShown(page);
      check(/could not be kept on this device.*quota/is.test(note ?? ""),
        `the page says ${JSON.stringify(note)}`);
      await playsARoll(page, "with storage refused");
      check((await cacheNames(page)).length === 0, `caches kept: ${JSON.stringify(await cacheNames(page))}`);
      await page.reload();
      await playsARoll(page, "reloaded with storage refused");
    });
  }],

  ["the one-file page from disk registers no worker and reports nothing", async () => {
    const { page } = await openPage(browser, pagePath);
    try {
      await watched.waitBeyond(page, 0);
      const found = await page.evaluate(async () => ({
        note: document.getElementById("app-note")?.textContent ?? null,
        controlled: Boolean(navigator.serviceWorker?.controller),
        manifest: document.querySelector('link[rel="manifest"]') !== null,
      }));
      check(found.note === null && !found.controlled && !found.manifest,
        `from disk: ${JSON.stringify(found)}`);
      const errors = await page.errors();
      const requests = await page.requests();
      check(errors.length === 0, `the page reported errors: ${JSON.stringify(errors)}`);
      check(requests.length === 0, `the page asked for ${JSON.stringify(requests)}`);
    } finally {
      await page.close();
    }
  }],

  ["standalone on a phone in portrait and landscape, with touch and an iPhone's insets: every " +
   "on-screen key inside the screen and above the home indicator", async () => {
    const host = await new Host(firstSite).start();
    const display = await startXvfb();
    let window = null;
    try {
      window = await openAppWindow(host.url, display.name);
      const { page, protocol } = window;
      await waitBeyond(page, 0);
      check(await page.evaluate(() => matchMedia("(display-mode: standalone)").matches),
        "the app window is not in standalone display");
      for (const [name, screen] of [["portrait", PORTRAIT], ["landscape", LANDSCAPE]]) {
        await protocol.send("Emulation.setDeviceMetricsOverride",
          { width: screen.width, height: screen.height, deviceScaleFactor: 3, mobile: true });
        await protocol.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
        await protocol.send("Emulation.setSafeAreaInsetsOverride", { insets: screen.insets });
        await page.waitForFunction((width) => innerWidth === width, screen.width);
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        if (process.env.DICE_APP_SHOTS) {
          await page.screenshot({ path: join(process.env.DICE_APP_SHOTS, `app-${name}.png`) });
        }
        const keys = await page.evaluate(() => ({
          width: innerWidth, height: innerHeight,
          boxes: Array.from(document.querySelectorAll("#keys button"), (button) => {
            const box = button.getBoundingClientRect();
            return { name: button.textContent, left: box.left, right: box.right, top: box.top, bottom: box.bottom };
          }),
        }));
        check(keys.width === screen.width && keys.height === screen.height,
          `${name}: the viewport is ${keys.width} x ${keys.height}`);
        check(keys.boxes.length > 0, `${name}: no on-screen keys`);
        const { top, bottom, left, right } = screen.insets;
        const outside = keys.boxes.filter((box) => box.left < left - 0.5 || box.top < top - 0.5 ||
          box.right > screen.width - right + 0.5 || box.bottom > screen.height - bottom + 0.5);
        check(outside.length === 0, `${name}: keys outside the screen's safe area ` +
          `(${left}..${screen.width - right} x ${top}..${screen.height - bottom}): ${JSON.stringify(outside)}`);
      }
    } finally {
      await window?.close();
      await display.stop();
      await host.stop();
    }
  }],
];

// --- the app's own window under an X server of the test's own ---------------------------------
// The process groups started and not yet ended: ended with the test, also when it is stopped.
const groups = new Set();
process.on("exit", () => {
  for (const pid of groups) {
    try {
      process.kill(-pid, "SIGKILL");
    } catch {
      // Gone already.
    }
  }
});
for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) {
  process.on(signal, () => process.exit(1));
}

// A child in a process group of its own, ended as a whole.
function spawnGroup(command, args, options = {}) {
  const child = spawn(command, args, { detached: true, stdio: ["ignore", "pipe", "pipe"], ...options });
  groups.add(child.pid);
  const exited = new Promise((done) => child.once("exit", () => {
    groups.delete(child.pid);
    done();
  }));
  return {
    child,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        try {
          process.kill(-child.pid, "SIGTERM");
        } catch {
          // Gone already.
        }
        const timer = setTimeout(() => {
          try {
            process.kill(-child.pid, "SIGKILL");
          } catch {
            // Gone already.
          }
        }, 5000);
        await exited;
        clearTimeout(timer);
      }
    },
  };
}

// Reads lines of `stream` until `pattern` matches one; fails when the process ends first.
function lineMatching(group, stream, pattern, what) {
  return new Promise((done, fail) => {
    let text = "";
    const timer = setTimeout(() => fail(new failure(`${what} did not start: ${text.slice(-500)}`)),
      PATIENCE_MILLISECONDS);
    stream.setEncoding("utf8");
    stream.on("data", (chunk) => {
      text += chunk;
      const match = pattern.exec(text);
      if (match) {
        clearTimeout(timer);
        done(match);
      }
    });
    group.child.once("exit", () => {
      clearTimeout(timer);
      fail(new failure(`${what} ended: ${text.slice(-500)}`));
    });
  });
}

// Xvfb picks a free display and writes its number when it is ready for clients.
async function startXvfb() {
  const group = spawnGroup("Xvfb", ["-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"]);
  const [, number] = await lineMatching(group, group.child.stdout, /^(\d+)\n/, "Xvfb");
  return { name: `:${number}`, stop: () => group.stop() };
}

// A headful chromium showing the app in a window of its own (`--app`), as an installed app
// opens, driven over the DevTools protocol.
async function openAppWindow(url, display) {
  const profile = mkdtempSync(join(tmpdir(), "dice-app-profile-"));
  const group = spawnGroup("chromium", [
    `--app=${url}`, `--user-data-dir=${profile}`, "--remote-debugging-port=0", "--no-sandbox",
    "--disable-gpu", "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--password-store=basic",
  ], { env: { ...process.env, DISPLAY: display } });
  const closeAll = async (connected) => {
    await connected?.close().catch(() => {});
    await group.stop();
    rmSync(profile, { recursive: true, force: true });
  };
  let connected = null;
  try {
    const [, endpoint] = await lineMatching(group, group.child.stderr,
      /DevTools listening on (ws:\/\/\S+)/, "chromium --app");
    connected = await chromium.connectOverCDP(endpoint);
    const context = connected.contexts()[0];
    context.setDefaultTimeout(PATIENCE_MILLISECONDS);
    let page = context.pages().find((candidate) => candidate.url().startsWith(url));
    if (!page) {
      page = await context.waitForEvent("page", (candidate) => candidate.url().startsWith(url));
    }
    await page.waitForFunction(() => window.dice !== undefined);
    if (!(await page.evaluate(() => window.testTranscript !== undefined))) {
      // The transcript starts with the page's first run: a reload starts both afresh.
      await page.addInitScript(beforeThePage);
      await page.reload();
    }
    const protocol = await context.newCDPSession(page);
    return { page, protocol, close: () => closeAll(connected) };
  } catch (error) {
    await closeAll(connected);
    throw error;
  }
}

const status = await runTests(tests, { close: () => browser.close() });
for (const [how, milliseconds] of offlineStarts) {
  console.log(`offline start in chromium (${how}): first screen ${Math.round(milliseconds)} ms after the load began`);
}
process.exit(status);
