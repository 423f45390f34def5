// Makes the web page: one HTML file with everything inline (styles, scripts, the program's
// wasm in base64), so that it asks for nothing when opened, from disk or from any web host.
// The page's own modules (src/, entry src/main.js) are bundled by esbuild with xterm-pty into
// one script; the icon is data/dice.svg. The same inputs give the
// same bytes.
//
// The page paints the program's first screen with its first bytes: the screen is in the HTML
// (first_screen.mjs takes it from the program), the only script before it runs is the small
// src/start.js, and the large ones (the program's and the page's) are held as text, which
// start.js runs once that screen is painted. The wasm is held as text too; make_app.mjs takes
// it out into a file of its own.
//
// usage: node web/make_page.mjs DICE_JS DICE_WASM LICENSE OUTPUT_HTML
// (run after `npm ci` in web/; `cmake --build --preset web` runs both)
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { buildSync } from "esbuild";
import { escapeHtml, firstScreen } from "./first_screen.mjs";

const [diceScript, diceWasm, ownLicence, output] = process.argv.slice(2);
if (!output) {
  console.error("usage: node web/make_page.mjs DICE_JS DICE_WASM LICENSE OUTPUT_HTML");
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const read = (path) => readFileSync(path, "utf8");
const modules = join(here, "node_modules");

// Inline text must not end its element early, and a script must not open an HTML comment.
function inline(text, what) {
  if (/<\/(script|style)/i.test(text) || text.includes("<!--")) {
    throw new Error(`${what} cannot be put inline as it is`);
  }
  return text;
}

const notices = [
  ["dice", ownLicence],
  ["xterm-pty", join(modules, "xterm-pty/LICENSE.txt")],
]
  .map(([name, path]) => `${name}:\n\n${read(path).trim()}\n`)
  .join("\n----\n\n");

// The licences stand in their own element above; the bundle keeps no comments of its own, nor
// the blanks that lay its code out.
const bundle = (entry) => buildSync({
  entryPoints: [join(here, entry)],
  bundle: true,
  format: "iife",
  target: "es2020",
  legalComments: "none",
  minifyWhitespace: true,
  charset: "utf8",
  write: false,
  absWorkingDir: here,
}).outputFiles[0].text;

const glue = read(diceScript);
const wasm = readFileSync(diceWasm);
// Held as text until src/start.js runs them, in this order: create_dice, then the page.
const scripts = [
  `<script type="text/plain" id="licences">\n${inline(notices, "the licences")}</script>`,
  `<script>\n${inline(bundle("src/start.js"), "the page's start")}\n</script>`,
  `<script type="text/plain" id="dice-wasm">${wasm.toString("base64")}</script>`,
  `<script type="text/plain" id="dice-program">\n${inline(glue, diceScript)}\n</script>`,
  `<script type="text/plain" id="dice-page">\n${inline(bundle("src/main.js"), "the page's scripts")}\n</script>`,
].join("\n");

const screen = await firstScreen(glue, wasm);

// The project's die as the page's icon, inside the page, so that no browser asks a host for
// /favicon.ico.
const icon = readFileSync(join(here, "../data/dice.svg")).toString("base64");
const iconLink = `<link rel="icon" type="image/svg+xml" href="data:image/svg+xml;base64,${icon}">`;

const template = read(join(here, "page.html"));
for (const place of ["<!--ICON-->", "<!--FIRST-SCREEN-->", "<!--SCRIPTS-->"]) {
  if (!template.includes(place)) {
    throw new Error(`web/page.html has no place ${place}`);
  }
}
const page = template
  .replace("<!--ICON-->", () => iconLink)
  .replace("<!--FIRST-SCREEN-->", () => `<pre id="first-screen">${escapeHtml(screen)}</pre>`)
  .replace("<!--SCRIPTS-->", () => scripts);
writeFileSync(output, page);
