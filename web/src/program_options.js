// Where the program's wasm comes from. The one-file page holds it in base64 (an element
// dice-wasm, web/make_page.mjs), decoded once, for every run; the web app serves it beside the
// page as dice.wasm (web/make_app.mjs), which the module compiles while it streams in.
export function programOptions(document) {
  const held = document.getElementById("dice-wasm");
  if (held === null) {
    return { locateFile: (name) => new URL(name, document.baseURI).href };
  }
  const text = atob(held.textContent.trim());
  held.remove();
  const wasmBinary = new Uint8Array(text.length);
  for (let index = 0; index < text.length; index += 1) {
    wasmBinary[index] = text.charCodeAt(index);
  }
  return { wasmBinary };
}
