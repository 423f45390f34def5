// xterm.js and its fit addon, most of the page's code, held and run as a script of their own
// (web/make_page.mjs), so that parsing and running them is one task and the page's own modules
// another: on a slow phone either alone holds the browser long enough. The page's modules take
// them from here (from_terminal_library.js).
import { Terminal } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";

window.diceTerminalLibrary = { Terminal, FitAddon };
