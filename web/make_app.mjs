// Makes the web app: a folder for any static web host, in which the browser can install the
// page (its menu's "Install app" or "Add to Home Screen") and play it with no network.
//   index.html            the page (build/web/dice.html) with the manifest, its theme colour,
//                         the home-screen icon, the tags that iOS reads for a home-screen app
//                         and the icon of a shared link; without the wasm, which is a file of
//                         its own; its Content-Security-Policy also lets in the manifest, the
//                         service worker, the icons and the wasm from the page's own origin,
//                         and nothing else
//   dice.wasm             the program, out of the page: the browser compiles it while it
//                         streams in (the host must send it as application/wasm, as GitHub
//                         Pages does), and the service worker keeps it
//   manifest.webmanifest  name, icons, standalone display; every address in it is relative,
//                         so that the folder works wherever a host puts it
//   service-worker.js     web/service_worker.js with the release's version and files
//   icons/                the icons of data/icons/app/ (scripts/make-icons) and data/dice.svg
// The same inputs give the same bytes.
//
// usage: node web/make_app.mjs PAGE_HTML VERSION DATA_FOLDER OUTPUT_FOLDER
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [pagePath, version, data, output] = process.argv.slice(2);
if (!output) {
  console.error("usage: node web/make_app.mjs PAGE_HTML VERSION DATA_FOLDER OUTPUT_FOLDER");
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));

const icons = {
  "icons/dice-192.png": join(data, "icons/app/dice-192.png"),
  "icons/dice-512.png": join(data, "icons/app/dice-512.png"),
  "icons/dice-maskable-512.png": join(data, "icons/app/dice-maskable-512.png"),
  "icons/apple-touch-icon.png": join(data, "icons/app/apple-touch-icon.png"),
  "icons/dice.svg": join(data, "dice.svg"),
};

const manifest = {
  name: "dice",
  short_name: "dice",
  description: "An interactive dice roller for tabletop role-playing games",
  lang: "en",
  id: "./",
  start_url: "./",
  scope: "./",
  display: "standalone",
  background_color: "#000000",
  theme_color: "#000000",
  icons: [
    { src: "icons/dice-192.png", sizes: "192x192", type: "image/png" },
    { src: "icons/dice-512.png", sizes: "512x512", type: "image/png" },
    { src: "icons/dice-maskable-512.png", sizes: "512x512", type: "image/png", purpose: "maskable" },
    { src: "icons/dice.svg", sizes: "any", type: "image/svg+xml" },
  ],
};

// One change of the page, which must find what it changes: a page that no longer has it would
// otherwise make an app without it.
function change(text, pattern, replace, what) {
  if (!pattern.test(text)) {
    throw new Error(`the page has no ${what}`);
  }
  return text.replace(pattern, replace);
}

// The policy's directives, with `self` added where the app needs its own origin: the manifest,
// the worker, the manifest's icons, which Chromium fetches under the page's img-src (and
// without which it finds no icon and offers no installation), and the wasm, fetched.
function appPolicy(policy) {
  const directives = new Map(policy.split(";").map((part) => part.trim()).filter(Boolean)
    .map((part) => {
      const [name, ...sources] = part.split(/\s+/);
      return [name, sources];
    }));
  for (const name of ["manifest-src", "worker-src", "img-src", "connect-src"]) {
    const sources = (directives.get(name) ?? []).filter((source) => source !== "'none'");
    directives.set(name, sources.includes("'self'") ? sources : [...sources, "'self'"]);
  }
  return [...directives].map(([name, sources]) => [name, ...sources].join(" ")).join("; ");
}

const head = [
  `<meta name="dice-version" content="${version}">`,
  `<link rel="manifest" href="manifest.webmanifest">`,
  `<meta name="theme-color" content="#000000">`,
  `<link rel="apple-touch-icon" href="icons/apple-touch-icon.png">`,
  `<meta name="mobile-web-app-capable" content="yes">`,
  `<meta name="apple-mobile-web-app-capable" content="yes">`,
  `<meta name="apple-mobile-web-app-title" content="dice">`,
  `<meta name="apple-mobile-web-app-status-bar-style" content="black-translucent">`,
  // Relative, as every address of the app: the folder does not know where a host puts it.
  `<meta property="og:image" content="icons/dice-512.png">`,
].join("\n");

let page = readFileSync(pagePath, "utf8");
page = change(page, /(<meta http-equiv="Content-Security-Policy" content=")([^"]*)(">)/,
  (_, before, policy, after) => before + appPolicy(policy) + after, "Content-Security-Policy");
page = change(page, /<title>[^<]*<\/title>\n/, (title) => `${title}${head}\n`, "title");
let wasm = null;
page = change(page, /<script type="text\/plain" id="dice-wasm">([^<]*)<\/script>\n/, (_, base64) => {
  wasm = Buffer.from(base64, "base64");
  return "";
}, "wasm");

const files = new Map([
  ["index.html", Buffer.from(page)],
  ["manifest.webmanifest", Buffer.from(`${JSON.stringify(manifest, null, 2)}\n`)],
  ["dice.wasm", wasm],
  ...Object.entries(icons).map(([name, path]) => [name, readFileSync(path)]),
]);
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");
const digests = Object.fromEntries([...files].map(([name, bytes]) => [name, sha256(bytes)]));
const release = {
  version,
  // Tells two builds of one version apart.
  digest: sha256(JSON.stringify(digests)).slice(0, 16),
  files: digests,
};
const worker = readFileSync(join(here, "service_worker.js"), "utf8");
const place = "/*RELEASE*/ null";
if (!worker.includes(place)) {
  throw new Error("web/service_worker.js has no place for the release");
}
files.set("service-worker.js",
  Buffer.from(worker.replace(place, () => JSON.stringify(release, null, 2))));

rmSync(output, { recursive: true, force: true });
for (const [name, bytes] of files) {
  mkdirSync(dirname(join(output, name)), { recursive: true });
  writeFileSync(join(output, name), bytes);
}
