// What may go into a line being edited. xterm.js turns keys a browser user presses without
// thinking into escape sequences (arrows, Home, End, Page Up/Down, function keys, Alt with a
// key) and control characters (Ctrl with a letter); the line discipline would put most of
// them into the answer as bytes the screen shows otherwise or not at all (`^[[D`, `^Z` that
// throws the line away while it stays on the screen, `^V` that takes the next key
// literally). Those keys do nothing here, so that whatever the screen shows as typed is what
// the program reads. A pause takes every key as it comes: this is for the lines only.

// Keys the discipline acts on visibly, each coming alone as one key press: Backspace,
// Ctrl-U (the line erased), Ctrl-W (the last word erased), Ctrl-D (the line handed over, or
// the end of input at its start), Ctrl-C and Ctrl-\ (the end of the dialogue).
const editingKeys = new Set(["\x7f", "\x15", "\x17", "\x04", "\x03", "\x1c"]);
// Ctrl+Backspace erases the last word, as in a browser's text field.
const wordErase = "\x08";

// An escape sequence as xterm.js sends one for a key: CSI (arrows, Home, End, Page Up/Down,
// Insert, Delete, F5 and up, with modifiers), SS3 (arrows in application mode, F1-F4), ESC
// with one character (Alt with a key), or ESC alone.
// eslint-disable-next-line no-control-regex -- ESC is what it looks for
const escapeSequence = /\x1b(?:\[[0-?]*[ -/]*[@-~]?|O.?|[^[O])?/gs;
// Every other control character, C0 and C1, except the line ends and the tab, which are
// white space between answers as the program reads them.
// eslint-disable-next-line no-control-regex -- control characters are what it looks for
const controlCharacter = /[\x00-\x08\x0b\x0c\x0e-\x1f\x7f\x80-\x9f]/g;

// `text`, one key press or a paste, as it may go into a line being edited.
export function keysForLineEditing(text) {
  if (editingKeys.has(text)) {
    return text;
  }
  if (text === wordErase) {
    return "\x17";
  }
  return text.replace(escapeSequence, "").replace(controlCharacter, "");
}
