// The web page's start: the page and its terminal, the ways to type into it, and the first
// run of the program (dice.js, made by Emscripten from the same C++ sources as every other
// build, defines create_dice before start.js runs this script). What was typed on the first
// screen before now is handed over as the run starts.
import { Page } from "./page.js";
import { addOnScreenKeys } from "./onscreen_keys.js";
import { addFullScreenKey } from "./full_screen.js";
import { addClipboardKeys } from "./clipboard.js";
import { keepEndScreen } from "./end_screen.js";
import { addAnnouncer } from "./announcer.js";
import { letTabMoveFocus } from "./tab_focus.js";
import { addFullScreenOnScreenKey } from "./full_screen_key.js";
import { installTestHooks } from "./test_hooks.js";
import { keepForOffline } from "./app_install.js";
import { replaceFirstScreen } from "./first_screen.js";
import { programOptions } from "./program_options.js";

// The start in steps, each a task of its own, so that no one task holds the browser long:
// this script's own evaluation, the terminal (made, then opened in its element), the rest of
// the page, the program's wasm, the run. What is typed meanwhile is kept (early_input.js) and
// handed over as the run starts.
const nextTask = () => new Promise((resolve) => { setTimeout(resolve, 0); });

async function start() {
  await nextTask();
  const playAgainButton = document.getElementById("play-again");
  const page = new Page({
    terminalElement: document.getElementById("terminal"),
    endedElement: document.getElementById("ended"),
    playAgainButton,
  });
  await nextTask();
  page.open();
  await nextTask();
  addFullScreenKey(page);
  addClipboardKeys(page);
  keepEndScreen(page, playAgainButton);
  // Each part acts on its own elements only: the Full screen key, set up first, is no key that
  // types.
  addFullScreenOnScreenKey(document.getElementById("keys"));
  addOnScreenKeys(document.getElementById("keys"), page);
  addAnnouncer(page, document.getElementById("announcer"));
  letTabMoveFocus(page.terminalElement);
  installTestHooks(page);
  keepForOffline(document.getElementById("keys"));
  replaceFirstScreen(page, document.getElementById("first-screen"));
  await nextTask();
  const options = programOptions(document);
  await nextTask();
  page.run((terminal) => window.create_dice({ terminal, ...options }));
  window.diceEarlyInput?.handTo(page);
}

start();
