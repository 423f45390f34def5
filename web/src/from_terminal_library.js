// What the page's modules import from "@xterm/xterm" and "@xterm/addon-fit": the page's bundle
// takes these names from here (web/make_page.mjs), as the terminal library's own script left
// them (terminal_library.js), which runs before it.
export const { Terminal, FitAddon } = window.diceTerminalLibrary;
