// The program's first screen, taken from the program itself at build time: dice.js and its
// wasm run in node up to the first time the program waits for a key, and what it wrote by then
// (after its last clear) is the screen. make_page.mjs writes it into the page, which so paints
// it with its first bytes, before any large script is parsed; it cannot differ from what the
// program then draws, being the program's own output.
import vm from "node:vm";

// What a <pre> shows as the terminal does: text and line ends. Anything else (an escape
// sequence, a tab, a bell) would need the terminal to draw it.
const isPlainScreen = (text) => [...text].every((character) => {
  const code = character.codePointAt(0);
  return code === 10 || (code >= 32 && code !== 127);
});

// The screen's text as the content of the page's <pre>.
export const escapeHtml = (text) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

export async function firstScreen(glue, wasm) {
  // The module is built for the web: the little of a browser it looks at before it runs.
  const context = vm.createContext({
    console, WebAssembly, TextDecoder, TextEncoder, setTimeout, clearTimeout, URL,
    window: {}, self: { location: { href: "file:///dice.html" } },
    location: { href: "file:///dice.html" },
  });
  vm.runInContext(`${glue}\n;globalThis.create_dice = create_dice;`, context);
  let screen = "";
  const decoder = new TextDecoder();
  const waited = new Promise((resolve, reject) => {
    const terminal = {
      write: (bytes) => { screen += decoder.decode(bytes, { stream: true }); },
      read: () => {
        resolve(screen);
        return new Promise(() => {});
      },
      setKeyMode: () => {},
      clear: () => {
        screen = "";
        return Promise.resolve();
      },
    };
    Promise.resolve(context.create_dice({ terminal, wasmBinary: wasm }))
      .then((program) => program.ccall("dice_run_program", "number", [], [], { async: true }))
      .then(() => reject(new Error("the program ended without waiting for a key")), reject);
  });
  const text = await waited;
  if (text === "" || !isPlainScreen(text)) {
    throw new Error(`the program's first screen is not plain text: ${JSON.stringify(text)}`);
  }
  return text;
}
