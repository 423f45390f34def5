// The web page's start: the page and its terminal, the ways to type into it, and the first
// run of the program (dice.js, made by Emscripten from the same C++ sources as every other
// build, defines create_dice before this script runs).
import { Page } from "./page.js";
import { addOnScreenKeys } from "./onscreen_keys.js";
import { addFullScreenKey } from "./full_screen.js";
import { typeTextWithoutKeyPress } from "./input_method.js";
import { installTestHooks } from "./test_hooks.js";

const page = new Page({
  terminalElement: document.getElementById("terminal"),
  endedElement: document.getElementById("ended"),
  playAgainButton: document.getElementById("play-again"),
});
const type = (text) => page.type(text);
addFullScreenKey(page.terminal);
addOnScreenKeys(document.getElementById("keys"), type);
typeTextWithoutKeyPress(page.terminal, type);
installTestHooks(page);

page.run((terminal) => window.create_dice({ terminal }));
