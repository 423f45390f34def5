// Lighthouse on the one-file page and on the web app, both served from 127.0.0.1 as GitHub Pages
// serves them (tests/web/static_host.mjs: gzip, `Cache-Control: max-age=600`, ETag and 304), as
// a phone sees them (Lighthouse's default: a mid-range phone on slow 4G with a 4x slower CPU,
// simulated) and as a desktop does (its desktop preset); each of the four three times, taken in
// turn, so that a burst of load elsewhere spoils one run of each rather than all runs of one.
// Lighthouse clears the origin's storage and the cache before each run: every run is a first
// visit. Debian's Chromium, headless, in a session of its own, ended by its id.
//
// Prints the median of the three runs of each figure (each run's in brackets) beside the goal: on
// a phone, performance 95 or more, total blocking time under 200 ms and no task over 50 ms;
// accessibility and best practices 100. On a shared 2-core machine the blocking time swings
// several times over with the other load (for the page of December 2026, 0.3 s on a quiet machine,
// medians of 1.4 s at a load average of 6 here and 2.4-3.0 s at 11), and the score with it, so
// this fails only on a wide margin: a median performance under 50 (the blocking time, at its
// worst, takes 30 points of 100 and no more), a median total blocking time over 10 s (50 times the
// goal: a start that hangs), or a median accessibility or best practices under 90; and when a run
// cannot measure the page.
//
// Runs on Node 22.19 or newer, as Lighthouse 13 does (scripts/lib.sh's lighthouse_node), with
// tools/lighthouse's Lighthouse.
//
// usage: node tests/web/lighthouse_benchmark.mjs PAGE_HTML APP
//   PAGE_HTML  the one-file page; APP  the web app, a folder as web/make_app.mjs writes it
import { cpSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { loadavg, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { Host } from "./static_host.mjs";

const args = process.argv.slice(2);
if (args.length !== 2) {
  console.error("usage: node tests/web/lighthouse_benchmark.mjs PAGE_HTML APP");
  process.exit(2);
}
const [pagePath, appFolder] = args;

const tools = createRequire(resolve(import.meta.dirname, "../../tools/lighthouse/package.json"));
const { default: lighthouse, desktopConfig } = await import(pathToFileURL(tools.resolve("lighthouse")));
const chromeLauncher = await import(pathToFileURL(tools.resolve("chrome-launcher")));
const lighthouseVersion = JSON.parse(readFileSync(tools.resolve("lighthouse/package.json"), "utf8")).version;

const RUNS = Number(process.env.DICE_LIGHTHOUSE_RUNS ?? 3);
const CATEGORIES = ["performance", "accessibility", "best-practices", "seo"];

// Each figure: how it is read from a run's report, shown, the goal beside it, and the wide
// margin past which the stage fails (`fails`, given the median), for the form factors named.
const score = (category) => (report) => report.categories[category].score * 100;
const audit = (name) => (report) => report.audits[name].numericValue;
const FIGURES = [
  { name: "performance", read: score("performance"), show: (v) => v.toFixed(0),
    goal: { mobile: "95 or more" }, fails: (v) => v < 50, margin: "under 50" },
  { name: "accessibility", read: score("accessibility"), show: (v) => v.toFixed(0),
    goal: { mobile: "100", desktop: "100" }, fails: (v) => v < 90, margin: "under 90" },
  { name: "best practices", read: score("best-practices"), show: (v) => v.toFixed(0),
    goal: { mobile: "100", desktop: "100" }, fails: (v) => v < 90, margin: "under 90" },
  { name: "SEO", read: score("seo"), show: (v) => v.toFixed(0), goal: {} },
  { name: "FCP", read: audit("first-contentful-paint"), show: (v) => `${(v / 1000).toFixed(1)} s`, goal: {} },
  { name: "LCP", read: audit("largest-contentful-paint"), show: (v) => `${(v / 1000).toFixed(1)} s`, goal: {} },
  { name: "TBT", read: audit("total-blocking-time"), show: (v) => `${v.toFixed(0)} ms`,
    goal: { mobile: "under 200 ms" }, fails: (v) => v > 10000, margin: "over 10000 ms" },
  // The page must not move under the player's eyes: the HTML's first screen, then the terminal.
  { name: "CLS", read: audit("cumulative-layout-shift"), show: (v) => v.toFixed(3),
    goal: { mobile: "0", desktop: "0" } },
  { name: "bytes sent", read: audit("total-byte-weight"), show: (v) => `${(v / 1024).toFixed(0)} KiB`, goal: {} },
  // Tasks of the main thread over 50 ms, as Lighthouse finds them (on a phone, each as long as the
  // slower CPU makes it), and the longest.
  { name: "long tasks", read: (report) => longTasks(report).length, show: (v) => v.toFixed(0),
    goal: { mobile: "none" } },
  { name: "longest task", read: (report) => Math.max(0, ...longTasks(report)),
    show: (v) => `${v.toFixed(0)} ms`, goal: { mobile: "under 50 ms" } },
];

function longTasks(report) {
  return (report.audits["long-tasks"]?.details?.items ?? []).map((task) => task.duration);
}

// The host's folder: the page beside the app, as one site may hold both.
const root = mkdtempSync(join(tmpdir(), "dice-lighthouse-"));
cpSync(pagePath, join(root, "dice.html"));
cpSync(appFolder, join(root, "app"), { recursive: true });
const host = await new Host(root).start();
const targets = [{ name: "page", url: `${host.url}dice.html` }, { name: "app", url: `${host.url}app/` }];
const formFactors = [{ name: "mobile", config: undefined }, { name: "desktop", config: desktopConfig }];

// Chromium in a session of its own (chrome-launcher starts it detached), ended by its group's
// id however this process ends.
const chrome = await chromeLauncher.launch({
  chromePath: process.env.CHROME_PATH ?? "/usr/bin/chromium",
  chromeFlags: ["--headless=new", "--no-sandbox"],
  handleSIGINT: false,
  logLevel: "silent",
});
const endChrome = () => {
  try {
    process.kill(-chrome.pid, "SIGKILL");
  } catch {
    // Already gone.
  }
};
process.on("exit", endChrome);
for (const [signal, number] of [["SIGTERM", 15], ["SIGINT", 2], ["SIGHUP", 1]]) {
  process.on(signal, () => process.exit(128 + number));
}

const reports = {};
const problems = [];
let browserVersion = "";
try {
  browserVersion = (await (await fetch(`http://127.0.0.1:${chrome.port}/json/version`)).json()).Browser;
  for (let run = 1; run <= RUNS; run += 1) {
    for (const formFactor of formFactors) {
      for (const target of targets) {
        const key = `${target.name}, ${formFactor.name}`;
        const result = await lighthouse(target.url,
          { port: chrome.port, logLevel: "error", onlyCategories: CATEGORIES }, formFactor.config);
        const report = result?.lhr;
        if (!report || report.runtimeError || CATEGORIES.some((name) => report.categories[name]?.score == null)) {
          problems.push(`${key}, run ${run}: Lighthouse could not measure it: ` +
            `${report?.runtimeError?.message ?? "no score"}`);
          continue;
        }
        (reports[key] ??= []).push(report);
      }
    }
  }
} finally {
  await host.stop();
  // Ends its group as endChrome does, and removes the profile it made.
  chrome.kill();
  rmSync(root, { recursive: true, force: true });
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

console.log(`lighthouse ${lighthouseVersion} in ${browserVersion || "Chromium"}, load average ` +
  `${loadavg().map((load) => load.toFixed(1)).join(" ")}; the median of ${RUNS} runs each (every run's in brackets):`);
for (const formFactor of formFactors) {
  for (const target of targets) {
    const key = `${target.name}, ${formFactor.name}`;
    const runs = reports[key] ?? [];
    if (runs.length === 0) {
      continue;
    }
    const parts = FIGURES.map((figure) => {
      const values = runs.map(figure.read);
      const middle = median(values);
      const goal = figure.goal[formFactor.name];
      if (figure.fails?.(middle)) {
        problems.push(`${key}: ${figure.name} ${figure.show(middle)}, ${figure.margin}`);
      }
      return `${figure.name} ${figure.show(middle)} [${values.map(figure.show).join(", ")}]` +
        `${goal ? ` (goal ${goal})` : ""}`;
    });
    // Four figures a line, however many there are.
    const lines = [];
    for (let at = 0; at < parts.length; at += 4) {
      lines.push(parts.slice(at, at + 4).join("; "));
    }
    console.log(`  ${key}: ${lines.join("\n    ")}`);
    // What kept a category from 100, so that a score under its goal names its cause.
    for (const category of ["accessibility", "best-practices"]) {
      const failing = new Set(runs.flatMap((report) => report.categories[category].auditRefs
        .filter((ref) => ref.weight > 0 && report.audits[ref.id].score !== null && report.audits[ref.id].score < 1)
        .map((ref) => report.audits[ref.id].title)));
      if (failing.size > 0) {
        console.log(`    ${category} lost on: ${[...failing].join("; ")}`);
      }
    }
  }
}
for (const problem of problems) {
  console.log(`  FAILED: ${problem}`);
}
process.exit(problems.length > 0 ? 1 : 0);
