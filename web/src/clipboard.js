// Paste and copy as in any other page. A terminal would send Ctrl+V to the program as byte
// 0x16 (the terminal's "next key literally") and Ctrl+C as the interrupt even with text
// selected; here those keys are left to the browser, whose paste event the terminal takes as
// typed text (the same way into the program as keys, a megabyte included) and whose copy
// event it fills with the selection (text_screen.js). Without a selection Ctrl+C stays the terminal's
// interrupt, which ends the dialogue.
//
//   paste   Ctrl+V, Cmd+V, Shift+Insert, Ctrl+Shift+V, the context menu
//   copy    with text selected: Ctrl+C, Cmd+C, Ctrl+Insert, Ctrl+Shift+C, the context menu

// The letter a shortcut is meant by: the character where the layout gives a Latin letter,
// else the key at that letter's place on a US keyboard, as browsers match their own
// shortcuts.
function letter(event) {
  const key = event.key.toLowerCase();
  if (/^[a-z]$/.test(key)) {
    return key;
  }
  const code = /^Key([A-Z])$/.exec(event.code ?? "");
  return code ? code[1].toLowerCase() : key;
}

function isPaste(event) {
  const command = (event.ctrlKey || event.metaKey) && !event.altKey;
  return (command && letter(event) === "v") ||
    (event.key === "Insert" && event.shiftKey && !event.ctrlKey && !event.metaKey && !event.altKey);
}

function isCopy(event) {
  const command = (event.ctrlKey || event.metaKey) && !event.altKey;
  return (command && letter(event) === "c") ||
    (event.key === "Insert" && event.ctrlKey && !event.shiftKey && !event.metaKey && !event.altKey);
}

export function addClipboardKeys(page) {
  const terminal = page.terminal;
  page.addKeyHandler((event) => {
    if (event.type === "keyup") {
      return true;
    }
    if (isPaste(event)) {
      return false;
    }
    if (isCopy(event) && terminal.hasSelection()) {
      // Ctrl+Shift+C is a terminal's copy, not a browser's: the copy is made here (the copy
      // event the terminal fills), and the browser's own use of the keys is not wanted.
      if (event.type === "keydown" && event.shiftKey && !event.metaKey) {
        event.preventDefault();
        copySelection();
      }
      return false;
    }
    return true;
  });
}

function copySelection() {
  try {
    document.execCommand("copy");
  } catch {
    // A browser without the command copies nothing; the dialogue goes on all the same.
  }
}
