// The web page's start: the page and its terminal, the ways to type into it, and the first
// run of the program (dice.js, made by Emscripten from the same C++ sources as every other
// build, defines create_dice before start.js runs this script). What was typed on the first
// screen before now is handed over as the run starts.
import { Page } from "./page.js";
import { addOnScreenKeys } from "./onscreen_keys.js";
import { addFullScreenKey } from "./full_screen.js";
import { addClipboardKeys } from "./clipboard.js";
import { keepEndScreen } from "./end_screen.js";
import { typeTextWithoutKeyPress } from "./input_method.js";
import { addAnnouncer } from "./announcer.js";
import { letTabMoveFocus } from "./tab_focus.js";
import { addFullScreenOnScreenKey } from "./full_screen_key.js";
import { installTestHooks } from "./test_hooks.js";
import { keepForOffline } from "./app_install.js";
import { replaceFirstScreen } from "./first_screen.js";
import { programOptions } from "./program_options.js";

const playAgainButton = document.getElementById("play-again");
const page = new Page({
  terminalElement: document.getElementById("terminal"),
  endedElement: document.getElementById("ended"),
  playAgainButton,
});
const type = (text) => page.type(text);
addFullScreenKey(page);
addClipboardKeys(page);
keepEndScreen(page, playAgainButton);
// Each part acts on its own elements only: the Full screen key, set up first, is no key that
// types.
addFullScreenOnScreenKey(document.getElementById("keys"));
addOnScreenKeys(document.getElementById("keys"), page);
typeTextWithoutKeyPress(page.terminal, type);
addAnnouncer(page, document.getElementById("announcer"));
letTabMoveFocus(page.terminalElement);
installTestHooks(page);
keepForOffline(document.getElementById("keys"));
replaceFirstScreen(page, document.getElementById("first-screen"));

const options = programOptions(document);
page.run((terminal) => window.create_dice({ terminal, ...options }));
window.diceEarlyInput?.handTo(page);
