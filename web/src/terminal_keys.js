// What a terminal sends for the keys that type no text: the bytes a Linux terminal emulator
// (xterm's conventions, as VTE and the Linux console share them) sends, so that the line
// discipline and line_keys.js meet the same input as from any terminal. Keys that type text
// come as text from the text field (text_screen.js), where input methods, dead keys and
// on-screen keyboards have made it; null here.

// A modifier in a key's sequence, as xterm numbers it: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8.
function modifierOf(event) {
  return 1 + (event.shiftKey ? 1 : 0) + (event.altKey ? 2 : 0) + (event.ctrlKey ? 4 : 0) +
    (event.metaKey ? 8 : 0);
}

// Cursor keys, Home and End: CSI letter, CSI 1 ; modifier letter.
const letterKeys = {
  ArrowUp: "A", ArrowDown: "B", ArrowRight: "C", ArrowLeft: "D", Home: "H", End: "F",
};
// Insert, Delete, Page Up and Down, F5 and up: CSI number ~, CSI number ; modifier ~.
const numberKeys = {
  Insert: 2, Delete: 3, PageUp: 5, PageDown: 6, F5: 15, F6: 17, F7: 18, F8: 19, F9: 20, F10: 21,
  F11: 23, F12: 24,
};
// F1 to F4: SS3 letter, CSI 1 ; modifier letter.
const functionKeys = { F1: "P", F2: "Q", F3: "R", F4: "S" };
// Ctrl with a key that is no letter, as terminals send it.
const controlKeys = {
  " ": "\x00", "@": "\x00", 2: "\x00", "[": "\x1b", 3: "\x1b", "\\": "\x1c", 4: "\x1c",
  "]": "\x1d", 5: "\x1d", "^": "\x1e", 6: "\x1e", "_": "\x1f", "-": "\x1f", 7: "\x1f",
  "/": "\x1f", 8: "\x7f", "?": "\x7f",
};

// The letter a Ctrl chord is meant by: the character where the layout gives a Latin letter,
// else the key at that letter's place on a US keyboard.
function letterOf(event) {
  if (/^[a-zA-Z]$/.test(event.key)) {
    return event.key.toUpperCase();
  }
  const code = /^Key([A-Z])$/.exec(event.code ?? "");
  return code ? code[1] : null;
}

// The bytes for a key press, or null where the key types text or is the browser's (Meta's
// chords, Ctrl with Alt as AltGr gives characters). `optionTypes`: Alt is a Mac's Option,
// which types characters, not Meta.
export function keySequence(event, optionTypes = false) {
  const modifier = modifierOf(event);
  const { key } = event;
  if (event.metaKey) {
    return null;
  }
  if (key in letterKeys) {
    return modifier > 1 ? `\x1b[1;${modifier}${letterKeys[key]}` : `\x1b[${letterKeys[key]}`;
  }
  if (key in numberKeys) {
    return modifier > 1 ? `\x1b[${numberKeys[key]};${modifier}~` : `\x1b[${numberKeys[key]}~`;
  }
  if (key in functionKeys) {
    return modifier > 1 ? `\x1b[1;${modifier}${functionKeys[key]}` : `\x1bO${functionKeys[key]}`;
  }
  const alt = event.altKey && !event.ctrlKey && !optionTypes ? "\x1b" : "";
  switch (key) {
    case "Enter":
      return `${alt}\r`;
    case "Backspace":
      return event.ctrlKey && !event.altKey ? "\x08" : `${alt}\x7f`;
    case "Tab":
      return event.shiftKey ? "\x1b[Z" : `${alt}\t`;
    case "Escape":
      return `${alt}\x1b`;
    default:
      break;
  }
  if (event.ctrlKey && !event.altKey) {
    const letter = letterOf(event);
    if (letter !== null) {
      return String.fromCharCode(letter.charCodeAt(0) - 64);
    }
    const digit = /^Digit([0-9])$/.exec(event.code ?? "");
    return controlKeys[key] ?? (digit ? controlKeys[digit[1]] : undefined) ?? null;
  }
  if (alt !== "" && [...key].length === 1) {
    return `${alt}${key}`;
  }
  return null;
}
