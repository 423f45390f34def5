// The page's first script, small and inline before the large ones: the program's first screen
// is in the HTML already (web/make_page.mjs), so the browser paints it with the first bytes;
// what is typed meanwhile is kept (early_input.js); and only once that screen is painted are
// the large scripts, held as text, parsed and run: the program's (create_dice), then the
// page's (main.js).
import { EarlyInput } from "./early_input.js";

window.diceEarlyInput = new EarlyInput(document);

// Each in a task of its own, so that keys and paints come between them.
function runHeldScripts(ids = ["dice-program", "dice-page"]) {
  const [id, ...rest] = ids;
  const held = document.getElementById(id);
  const script = document.createElement("script");
  script.textContent = held.textContent;
  // In place of the text, which is then not kept twice.
  held.replaceWith(script);
  if (rest.length > 0) {
    setTimeout(() => runHeldScripts(rest), 0);
  }
}

// The first frame after this script is the first painted with the program's first screen,
// which stands above it in the page. Its time is when a player sees the program, the figure
// the page's start is measured by (test_hooks.js); the large scripts run only after it, and
// after the page is parsed. A frame's callbacks run before it is painted, a task queued from
// one after. A hidden page paints no frames until it is shown: it starts at once.
const firstScreenPainted = new Promise((resolve) => {
  if (document.hidden) {
    resolve();
  } else {
    requestAnimationFrame(() => {
      window.diceFirstScreenAt = performance.now();
      setTimeout(resolve, 0);
    });
  }
});
const parsed = document.readyState === "loading"
  ? new Promise((resolve) => document.addEventListener("DOMContentLoaded", resolve, { once: true }))
  : Promise.resolve();
Promise.all([firstScreenPainted, parsed]).then(() => runHeldScripts());
