// The three browser engines behind one small interface, so that every test of the web page runs
// unchanged in each: Blink (Debian's chromium) and Gecko (Debian's firefox-esr) driven by
// puppeteer-core, headless, over the DevTools protocol and WebDriver BiDi; WebKit (Debian's
// WebKitWebDriver, which drives MiniBrowser) under an Xvfb of its own, driven over W3C WebDriver
// by selenium-webdriver. Each browser, driver and X server runs in a process group of its own,
// and every such group is ended when the browser is closed or this process ends.
//
// What the engines cannot do alike, and what stands in for it:
// - refusing requests: Chromium and Firefox refuse and count every request but the page's own
//   and data: URLs; WebDriver has no way to see requests, so in WebKit the page's own
//   Content-Security-Policy refuses them and its violation reports and the resource timing
//   entries are what is counted.
// - scripts before the page's own (canRunFirst): not in WebKit.
// - the HTTP cache (`cache: false`, for a hosted page): passed by in Chromium and Firefox;
//   WebDriver has no command for it, and MiniBrowser's automation session was not seen to
//   serve a new page from it.
// - page errors: the engine's own reports of uncaught errors and console errors in Chromium and
//   Firefox; WebKit's driver has no console, so there the page collects them itself
//   (window.onerror, unhandledrejection, console.error, securitypolicyviolation) from the
//   moment the page has loaded, and they are read back.
// - keys: every key is a real key event of the engine's input pipeline. In WebKit, the
//   clipboard's chords (Ctrl+V, Ctrl+Shift+V, Shift+Insert, Ctrl+C, Ctrl+Shift+C, Ctrl+Insert)
//   go to the X server as real X key events (xdotool), as the driver's own key actions never
//   reach the X clipboard; a wait on the page's key-ups keeps them in order.
// - touch: Chromium emulates a touch screen; Firefox takes a tap as a touch pointer of its input
//   actions (no touch screen emulated: no touch events, no coarse pointer); WebKitGTK takes the
//   driver's touch pointer as a mouse, so a tap there waits out the double-click time first.
// - clipboard: Chromium's and Firefox's own (headless, not the X clipboard), set through the
//   page's clipboard API with the permission granted; WebKit's is the Xvfb display's, set and
//   read with xclip.
import { spawn, spawnSync } from "node:child_process";
import { accessSync, constants, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { delimiter, join, resolve } from "node:path";

const require = createRequire(resolve(import.meta.dirname, "../../web/package.json"));

export const ENGINES = ["chromium", "firefox", "webkit"];

// Long enough for a start on a machine under load; only a guard against a page that hangs.
export const PATIENCE_MILLISECONDS = 30000;

// The process groups started here that are still running.
const groups = new Set();

function endGroup(pid) {
  try {
    process.kill(-pid, "SIGKILL");
  } catch {
    // Already gone.
  }
  groups.delete(pid);
}

process.on("exit", () => {
  for (const pid of [...groups]) {
    endGroup(pid);
  }
});
for (const [signal, number] of [["SIGTERM", 15], ["SIGINT", 2], ["SIGHUP", 1]]) {
  process.on(signal, () => process.exit(128 + number));
}

// A program found on the PATH as a shell finds it (so that a test can put one that cannot
// start in its place).
export function onPath(name, fallback = `/usr/bin/${name}`) {
  for (const folder of (process.env.PATH ?? "").split(delimiter)) {
    const candidate = join(folder || ".", name);
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // Not in this folder.
    }
  }
  return fallback;
}

function pause(milliseconds) {
  return new Promise((done) => setTimeout(done, milliseconds));
}

// The engine named on a command line: `--engine NAME` taken out of `args` (chromium when none).
export function takeEngineOption(args) {
  const at = args.indexOf("--engine");
  if (at < 0) {
    return "chromium";
  }
  const [, name] = args.splice(at, 2);
  if (!ENGINES.includes(name)) {
    throw new Error(`--engine takes one of ${ENGINES.join(", ")}, not ${name}`);
  }
  return name;
}

// Where an element is shown: { point: { x, y } } (a point of the viewport, as it is),
// { css: SELECTOR } or { button: NAME } (the button of exactly that
// name: its aria-label, else its text, as a screen reader names it); with `corner: true`, 12 pixels inside the bottom left corner of its box (away from a
// scroll bar, and far enough from the edge that Chromium does not move a tap's click towards
// the middle), else its centre. A point in the viewport, or null.
function centreOf(target) {
  if (target.point) {
    return target.point;
  }
  const element = target.css !== undefined
    ? document.querySelector(target.css)
    : [...document.querySelectorAll("button")]
      .find((button) => (button.getAttribute("aria-label") ?? button.textContent) === target.button);
  if (!element) {
    return null;
  }
  element.scrollIntoView({ block: "nearest", inline: "nearest" });
  const box = element.getBoundingClientRect();
  if (box.width === 0 || box.height === 0) {
    return null;
  }
  if (target.corner) {
    return { x: Math.ceil(box.left) + 12, y: Math.floor(box.bottom) - 12 };
  }
  return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
}

// "Control+Shift+V" as its keys, the modifiers first.
function chordKeys(chord) {
  return chord === "+" ? ["+"] : chord.split("+").map((key) => (key === "" ? "+" : key === "Space" ? " " : key));
}

export async function launchBrowser({ engine = "chromium" } = {}) {
  if (engine === "webkit") {
    return launchWebKit();
  }
  return launchPuppeteer(engine);
}

// --- Chromium and Firefox: puppeteer-core -----------------------------------------------------

async function launchPuppeteer(engine) {
  const puppeteer = require("puppeteer-core");
  const common = { headless: true, handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false };
  const browser = await puppeteer.launch(engine === "chromium" ? {
    ...common,
    browser: "chrome",
    executablePath: onPath("chromium"),
    args: [
      "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
    ],
  } : {
    ...common,
    browser: "firefox",
    executablePath: onPath("firefox-esr"),
    extraPrefsFirefox: {
      // The clipboard API without a user's gesture, as a test sets the clipboard through it.
      "dom.events.testing.asyncClipboard": true,
      "full-screen-api.transition-duration.enter": "0 0",
      "full-screen-api.transition-duration.leave": "0 0",
    },
  });
  const pid = browser.process()?.pid;
  if (pid) {
    groups.add(pid);
  }
  return {
    engine,
    canRunFirst: true,
    // Whether a page opened with `touch` is a touch screen to the page (coarse pointer, touch
    // points): Firefox's driver emulates none.
    touchScreen: engine === "chromium",
    async version() {
      return browser.version();
    },
    newPage: (options) => newPuppeteerPage(engine, browser, options),
    async close() {
      try {
        await Promise.race([browser.close(), pause(10000)]);
      } finally {
        if (pid) {
          endGroup(pid);
        }
      }
    },
  };
}

// `origin`: an http origin whose requests go through as well (a hosted page's own, where its
// service worker must see them); the rest are refused all the same. `cache: false`: the page's
// requests pass by the browser's HTTP cache, as when what a host let it keep has gone stale.
// `intercept: false`: the page's requests go out as a player's browser sends them, none held
// up on its way through the test, refused or counted, and the HTTP cache kept (Chromium
// passes it by for intercepted requests), as a benchmark of a hosted page needs; WebKit's
// pages are never intercepted.
async function newPuppeteerPage(engine, browser, options) {
  const context = await browser.createBrowserContext();
  return puppeteerPage(engine, context, options, () => context.close());
}

// `close(page)` ends the page: its browser context for a page of its own, the tab alone for a
// page beside another.
async function puppeteerPage(engine, context, options, close) {
  const { url, viewport, touch = false, first = null, origin = null, cache = true, intercept = true } = options;
  const page = await context.newPage();
  page.setDefaultTimeout(PATIENCE_MILLISECONDS);
  const requests = [];
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") {
      errors.push(message.text());
    }
  });
  if (intercept) {
    await page.setRequestInterception(true);
    page.on("request", (request) => {
      const address = request.url();
      if (address === url || address.startsWith("data:") || (origin !== null && address.startsWith(`${origin}/`))) {
        request.continue();
      } else {
        requests.push(address);
        request.abort();
      }
    });
  }
  if (!cache) {
    await page.setCacheEnabled(false);
  }
  if (engine === "chromium") {
    // The clipboard of headless Chromium is its own; the page may use it as a user allows.
    await context.overridePermissions("file://", ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
  }
  if (first !== null) {
    await page.evaluateOnNewDocument(first.script, first.argument);
  }
  await page.setViewport({ ...viewport, hasTouch: touch, isMobile: touch, deviceScaleFactor: 1 });
  await page.goto(url);
  return {
    async requests() {
      return requests;
    },
    async errors() {
      return errors;
    },
    evaluate: (script, argument) => page.evaluate(script, argument),
    async waitFor(script, argument, milliseconds = PATIENCE_MILLISECONDS) {
      await page.waitForFunction(script, { polling: 10, timeout: milliseconds }, argument);
    },
    async press(chord) {
      const keys = chordKeys(chord);
      for (const key of keys.slice(0, -1)) {
        await page.keyboard.down(key);
      }
      await page.keyboard.press(keys[keys.length - 1]);
      for (const key of keys.slice(0, -1).reverse()) {
        await page.keyboard.up(key);
      }
    },
    type: (text) => page.keyboard.type(text),
    async insertText(text) {
      if (engine === "chromium") {
        await page.keyboard.sendCharacter(text);
      } else {
        await page.evaluate(insertWithoutKey, text);
      }
    },
    // `hold`: milliseconds between the press and the release, as a person's click takes;
    // `button`: "left" or "right".
    async click(target, { hold = 0, button = "left" } = {}) {
      const at = await located(() => page.evaluate(centreOf, target), target);
      await page.mouse.click(at.x, at.y, { delay: hold, button });
    },
    // A script's source text (a library for the page), run as the page's own scripts run.
    runSource: (source) => page.evaluate(source),
    async tap(target) {
      const at = await located(() => page.evaluate(centreOf, target), target);
      await page.touchscreen.tap(at.x, at.y);
    },
    setViewport: (size) => page.setViewport({ ...size, hasTouch: touch, isMobile: touch, deviceScaleFactor: 1 }),
    title: () => page.title(),
    screenshot: (path) => page.screenshot({ path }),
    async setClipboard(text) {
      await page.evaluate((copied) => navigator.clipboard.writeText(copied), text);
    },
    readClipboard: () => page.evaluate(() => navigator.clipboard.readText()),
    keyDown: (key) => page.keyboard.down(key),
    keyUp: (key) => page.keyboard.up(key),
    // A drag of the mouse's left button from one point of the viewport to another.
    async drag(from, to, steps = 4) {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, { steps });
      await page.mouse.up();
    },
    reload: () => page.reload(),
    // A page of its own beside this one, in the same profile (its storage, its service
    // workers), opened at `address` as a player opens a new tab there.
    beside: (address) => puppeteerPage(engine, context, { ...options, url: address }, (own) => own.close()),
    close: () => close(page),
  };
}

// Where `target` is, once it is shown and stays where it is (the page may still be laying it
// out, as when the end message appears): `find` looks for it in the page.
async function located(find, target) {
  const until = Date.now() + PATIENCE_MILLISECONDS;
  let before = null;
  for (;;) {
    const at = await find();
    if (at !== null && before !== null && at.x === before.x && at.y === before.y) {
      return at;
    }
    before = at;
    if (Date.now() > until) {
      throw new Error(`no element ${JSON.stringify(target)} is shown on the page`);
    }
    await pause(20);
  }
}

// Text that comes without a key press, as an input method or an emoji panel gives it.
function insertWithoutKey(text) {
  document.execCommand("insertText", false, text);
}

// --- WebKit: WebKitWebDriver and MiniBrowser under Xvfb, selenium-webdriver --------------------

function startGroup(command, args, options = {}) {
  const child = spawn(command, args, { detached: true, ...options });
  groups.add(child.pid);
  child.on("error", () => {});
  return child;
}

// An X server of our own: Xvfb picks a free display and writes its number when it is ready.
async function startXvfb() {
  const child = startGroup("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
    { stdio: ["ignore", "ignore", "pipe", "pipe"] });
  let said = "";
  child.stderr.on("data", (text) => { said += text; });
  const display = await new Promise((ready, failed) => {
    let written = "";
    child.stdio[3].on("data", (text) => {
      written += text;
      if (written.includes("\n")) {
        ready(`:${written.trim()}`);
      }
    });
    child.on("exit", () => failed(new Error(`Xvfb ended before it was ready: ${said.trim()}`)));
    child.on("error", failed);
  });
  return { child, display };
}

function freePort() {
  return new Promise((ready, failed) => {
    const server = createServer();
    server.on("error", failed);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => ready(port));
    });
  });
}

// MiniBrowser's toolbar keeps its window at least ~447 px wide; this style shrinks the
// toolbar so that a phone's 390 px fit.
const SMALL_TOOLBAR = "* { padding: 0; margin: 0; min-width: 0; min-height: 0; font-size: 1px; border-width: 0; }\n";

// GTK's double-click time, set so that a tap knows how long to wait.
const DOUBLE_CLICK_MILLISECONDS = 400;

async function launchWebKit() {
  const { Builder, Capabilities } = require("selenium-webdriver");
  const xvfb = await startXvfb();
  const config = mkdtempSync(join(tmpdir(), "dice-webkit-"));
  mkdirSync(join(config, "gtk-3.0"));
  writeFileSync(join(config, "gtk-3.0", "gtk.css"), SMALL_TOOLBAR);
  writeFileSync(join(config, "gtk-3.0", "settings.ini"),
    `[Settings]\ngtk-double-click-time=${DOUBLE_CLICK_MILLISECONDS}\n`);
  const environment = {
    ...process.env, DISPLAY: xvfb.display, XDG_CONFIG_HOME: config, XDG_CACHE_HOME: config,
    XDG_DATA_HOME: config, GDK_BACKEND: "x11",
  };
  const extra = [];
  let driverProcess = null;
  let driver = null;
  const closeAll = async () => {
    try {
      if (driver) {
        await Promise.race([driver.quit(), pause(10000)]).catch(() => {});
      }
    } finally {
      for (const child of [driverProcess, ...extra, xvfb.child]) {
        if (child) {
          endGroup(child.pid);
        }
      }
      rmSync(config, { recursive: true, force: true });
    }
  };
  try {
    // The port is free when asked and taken by the driver a moment later; another program may
    // take it in between, which the driver's status then shows: try another port.
    for (let attempt = 1; driver === null; attempt += 1) {
      const port = await freePort();
      let said = "";
      driverProcess = startGroup(onPath("WebKitWebDriver"), [`--port=${port}`],
        { stdio: ["ignore", "ignore", "pipe"], env: environment });
      driverProcess.stderr.on("data", (text) => { said += text; });
      const server = `http://127.0.0.1:${port}`;
      const ready = await driverReady(server, driverProcess);
      if (!ready) {
        endGroup(driverProcess.pid);
        if (attempt < 3) {
          continue;
        }
        throw new Error(`WebKitWebDriver did not start: ${said.trim()}`);
      }
      driver = await new Builder().usingServer(server).withCapabilities(new Capabilities({
        browserName: "MiniBrowser",
        "webkitgtk:browserOptions": {
          binary: onPath("MiniBrowser", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"),
          args: ["--automation"],
        },
      })).build();
    }
  } catch (error) {
    await closeAll();
    throw error;
  }
  const capabilities = await driver.getCapabilities();
  const x = { display: xvfb.display, environment, extra };
  return {
    engine: "webkit",
    canRunFirst: false,
    touchScreen: false,
    display: xvfb.display,
    async version() {
      return `${capabilities.get("browserName")}/${capabilities.get("browserVersion")}`;
    },
    newPage: (options) => newWebKitPage(driver, x, options),
    close: closeAll,
  };
}

// Waits until the driver answers its status, or has ended (false).
async function driverReady(server, child) {
  let ended = child.exitCode !== null;
  child.on("exit", () => { ended = true; });
  const until = Date.now() + PATIENCE_MILLISECONDS;
  while (!ended && Date.now() < until) {
    try {
      const answer = await fetch(`${server}/status`);
      if (answer.ok) {
        return true;
      }
    } catch {
      // Not listening yet.
    }
    await pause(50);
  }
  return false;
}

// The page's own record of what the driver cannot see: errors, refused requests, key-ups.
function collect() {
  if (window.engineRecord) {
    return;
  }
  const record = { errors: [], refused: [], keyUps: 0 };
  window.engineRecord = record;
  window.addEventListener("error", (event) => record.errors.push(event.message));
  window.addEventListener("unhandledrejection", (event) => record.errors.push(String(event.reason)));
  // What the page itself says on the console as an error, as the other engines' consoles show.
  const consoleError = console.error;
  console.error = (...said) => {
    record.errors.push(said.map(String).join(" "));
    consoleError.apply(console, said);
  };
  document.addEventListener("securitypolicyviolation",
    (event) => record.refused.push(event.blockedURI || event.violatedDirective));
  window.addEventListener("keyup", () => { record.keyUps += 1; }, true);
}

function recorded() {
  const record = window.engineRecord ?? { errors: [], refused: [], keyUps: 0 };
  const fetched = performance.getEntriesByType("resource").map((entry) => entry.name)
    .filter((name) => !name.startsWith("data:"));
  return { errors: record.errors, requests: [...record.refused, ...fetched], keyUps: record.keyUps };
}

// WebDriver's names of the keys the tests press.
const WEBDRIVER_KEYS = {
  Enter: "\uE007", Tab: "\uE004", Backspace: "\uE003", Escape: "\uE00C", Delete: "\uE017",
  Insert: "\uE016", Home: "\uE011", End: "\uE010", PageUp: "\uE00E", PageDown: "\uE00F",
  ArrowLeft: "\uE012", ArrowUp: "\uE013", ArrowRight: "\uE014", ArrowDown: "\uE015",
  Shift: "\uE008", Control: "\uE009", Alt: "\uE00A", Meta: "\uE03D",
  ...Object.fromEntries(Array.from({ length: 12 }, (_, at) => [`F${at + 1}`, String.fromCharCode(0xE031 + at)])),
};

// The chords that reach the X clipboard only as real X key events. Only these go to the X
// server: there, MiniBrowser's own shortcuts (Ctrl+Q quits it, Ctrl+W closes its window, Ctrl+R
// and F5 reload) would act on the others before the page, which the driver's key actions reach
// alone, as the page tests' other engines do.
const CLIPBOARD_CHORDS = new Set(["control+v", "control+shift+v", "shift+insert", "control+c",
  "control+shift+c", "control+insert"]);

// X's names of the same keys, for xdotool.
const X_KEYS = {
  Enter: "Return", Tab: "Tab", Backspace: "BackSpace", Escape: "Escape", Delete: "Delete",
  Insert: "Insert", Home: "Home", End: "End", PageUp: "Prior", PageDown: "Next",
  ArrowLeft: "Left", ArrowUp: "Up", ArrowRight: "Right", ArrowDown: "Down",
  Shift: "shift", Control: "ctrl", Alt: "alt", Meta: "super", " ": "space",
};

// `origin` needs nothing here: the page's own Content-Security-Policy is what refuses requests.
async function newWebKitPage(driver, x, options) {
  const { url, viewport } = options;
  const { Command } = require("selenium-webdriver/lib/command");
  const run = (script, argument) =>
    driver.executeScript(`return (${script}).apply(null, arguments);`, argument ?? null);
  const actions = (sources) => driver.execute(new Command("actions").setParameter("actions", sources));
  const keyActions = (keys) => actions([{
    type: "key", id: "keyboard", actions: keys.flatMap((key) => [
      { type: "keyDown", value: key }, { type: "keyUp", value: key }]),
  }]);
  let lastPress = 0;
  const pointer = (at, kind, hold, button) => {
    lastPress = Date.now();
    return pointerActions(at, kind, hold, button);
  };
  const pointerActions = (at, kind, hold = 0, button = 0) => actions([{
    type: "pointer", id: kind, parameters: { pointerType: kind }, actions: [
      { type: "pointerMove", x: at.x, y: at.y, origin: "viewport", duration: 0 },
      { type: "pointerDown", button }, ...(hold > 0 ? [{ type: "pause", duration: hold }] : []),
      { type: "pointerUp", button }],
  }]);
  const setViewport = async (size) => {
    // The window's size is the viewport's and MiniBrowser's toolbar's; the window is resized
    // until the viewport is right, each time once the last resize has reached the page.
    const inner = () => run(() => [innerWidth, innerHeight]);
    for (let attempt = 0; attempt < 10; attempt += 1) {
      const [width, height] = await inner();
      if (width === size.width && height === size.height) {
        return;
      }
      const outer = await driver.manage().window().getRect();
      await driver.manage().window().setRect({
        x: 0, y: 0, width: outer.width + size.width - width, height: outer.height + size.height - height,
      });
      const until = Date.now() + 2000;
      while (Date.now() < until) {
        const [nowWidth, nowHeight] = await inner();
        if (nowWidth !== width || nowHeight !== height) {
          break;
        }
        await pause(20);
      }
    }
    const shown = await inner();
    throw new Error(`MiniBrowser's viewport is ${shown.join(" x ")}, not ${size.width} x ${size.height}`);
  };
  let window = null;
  const windowId = () => {
    if (window === null) {
      const found = spawnSync("xdotool", ["search", "--onlyvisible", "--class", "MiniBrowser"],
        { env: x.environment, encoding: "utf8" });
      window = found.stdout.trim().split("\n").filter(Boolean).pop() ?? null;
      if (!window) {
        throw new Error(`MiniBrowser has no window on ${x.display}: ${found.stderr}`);
      }
    }
    return window;
  };
  // A chord as real X key events, in order with the driver's: done when the page has had the
  // key-ups of all its keys.
  const xChord = async (keys) => {
    const before = (await run(recorded)).keyUps;
    // Sent to the window (--window) GTK ignores them: the window takes the X focus instead.
    const ran = spawnSync("xdotool", ["windowfocus", "--sync", windowId(), "key",
      keys.map((key) => X_KEYS[key] ?? key).join("+")], { env: x.environment, encoding: "utf8" });
    if (ran.status !== 0) {
      throw new Error(`xdotool could not press ${keys.join("+")}: ${ran.stderr}`);
    }
    await waitFor((count) => (window.engineRecord?.keyUps ?? 0) >= count, before + keys.length);
  };
  const readClipboard = () =>
    spawnSync("xclip", ["-o", "-selection", "clipboard"], { env: x.environment, encoding: "utf8" }).stdout;
  const waitFor = async (script, argument, milliseconds = PATIENCE_MILLISECONDS) => {
    const until = Date.now() + milliseconds;
    for (;;) {
      if (await run(script, argument)) {
        return;
      }
      if (Date.now() > until) {
        throw new Error(`waited ${milliseconds} ms in vain for ${String(script).slice(0, 200)}`);
      }
      await pause(10);
    }
  };
  await setViewport(viewport);
  await driver.get(url);
  await run(collect);
  return {
    async requests() {
      return (await run(recorded)).requests;
    },
    async errors() {
      return (await run(recorded)).errors;
    },
    evaluate: run,
    waitFor,
    async press(chord) {
      const keys = chordKeys(chord);
      if (CLIPBOARD_CHORDS.has(chord.toLowerCase())) {
        await xChord(keys);
        return;
      }
      const source = { type: "key", id: "keyboard", actions: [] };
      for (const key of keys) {
        source.actions.push({ type: "keyDown", value: WEBDRIVER_KEYS[key] ?? key });
      }
      for (const key of [...keys].reverse()) {
        source.actions.push({ type: "keyUp", value: WEBDRIVER_KEYS[key] ?? key });
      }
      await actions([source]);
    },
    keyDown: (key) => actions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: WEBDRIVER_KEYS[key] ?? key }] }]),
    keyUp: (key) => actions([{ type: "key", id: "keyboard", actions: [{ type: "keyUp", value: WEBDRIVER_KEYS[key] ?? key }] }]),
    async drag(from, to, steps = 4) {
      lastPress = Date.now();
      await actions([{
        type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
          { type: "pointerMove", x: Math.round(from.x), y: Math.round(from.y), origin: "viewport", duration: 0 },
          { type: "pointerDown", button: 0 },
          { type: "pointerMove", x: Math.round(to.x), y: Math.round(to.y), origin: "viewport", duration: steps * 20 },
          { type: "pointerUp", button: 0 }],
      }]);
    },
    async type(text) {
      await keyActions([...text].map((character) => (character === "\n" ? WEBDRIVER_KEYS.Enter : character)));
    },
    insertText: (text) => run(insertWithoutKey, text),
    async click(target, { hold = 0, button = "left" } = {}) {
      await pointer(await located(() => run(centreOf, target), target), "mouse", hold, button === "right" ? 2 : 0);
    },
    runSource: (source) => driver.executeScript(source),
    async tap(target) {
      // WebKitGTK takes the driver's touch pointer as a mouse, and two taps as one double click,
      // which a touch screen never makes of them: a tap waits until it can no longer pair with
      // the press before it.
      await pause(lastPress + DOUBLE_CLICK_MILLISECONDS + 50 - Date.now());
      await pointer(await located(() => run(centreOf, target), target), "touch");
    },
    setViewport,
    title: () => driver.getTitle(),
    async screenshot(path) {
      writeFileSync(path, Buffer.from(await driver.takeScreenshot(), "base64"));
    },
    async setClipboard(text) {
      // xclip stays to serve the selection (it forks); its group ends with the browser.
      const child = startGroup("xclip", ["-selection", "clipboard"],
        { stdio: ["pipe", "ignore", "ignore"], env: x.environment });
      x.extra.push(child);
      child.stdin.end(text);
      await new Promise((done) => child.on("exit", done));
      // Its fork may take the selection only after the first has exited (here 5 times in
      // 200, a paste at once then got the text before): it is read back until it is the text.
      const until = Date.now() + PATIENCE_MILLISECONDS;
      for (;;) {
        if (readClipboard() === text) {
          return;
        }
        if (Date.now() > until) {
          throw new Error(`the clipboard did not take the text within ${PATIENCE_MILLISECONDS} ms`);
        }
        await pause(10);
      }
    },
    readClipboard,
    async reload() {
      await driver.navigate().refresh();
      await run(collect);
    },
    // A new tab of MiniBrowser's (its web context: the same storage and service workers),
    // which the driver then drives in this one's place.
    async beside(address) {
      await driver.switchTo().newWindow("tab");
      return newWebKitPage(driver, x, { ...options, url: address });
    },
    async close() {
      await driver.get("about:blank");
    },
  };
}
