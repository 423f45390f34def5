// What may go into a line being edited. A terminal turns keys a browser user presses without
// thinking into escape sequences (arrows, Home, End, Page Up/Down, function keys, Alt with a
// key) and control characters (Ctrl with a letter); the line discipline would put most of
// them into the answer as bytes the screen shows otherwise or not at all (`^[[D`, `^Z` that
// throws the line away while it stays on the screen, `^V` that takes the next key
// literally). Those keys do nothing here, so that whatever the screen shows as typed is what
// the program reads. A pause takes any one key as it comes (keyForPause).
//
// One rule for every way text comes: a key press is judged as a key, and text longer than one
// key (a paste, an input method's word) as what a person could have typed, key by key, where
// it lands. So Ctrl-C and Ctrl-\ inside pasted text are characters to drop, never the end of
// the dialogue, at a prompt and at a pause alike.

// Keys the discipline acts on visibly, each coming alone as one key press: Backspace,
// Ctrl-U (the line erased), Ctrl-W (the last word erased), Ctrl-D (the line handed over, or
// the end of input at its start), Ctrl-C and Ctrl-\ (the end of the dialogue).
const editingKeys = new Set(["\x7f", "\x15", "\x17", "\x04", "\x03", "\x1c"]);
// Ctrl+Backspace erases the last word, as in a browser's text field.
const wordErase = "\x08";

// An escape sequence as a terminal sends one for a key (terminal_keys.js): CSI (arrows, Home, End, Page Up/Down,
// Insert, Delete, F5 and up, with modifiers), SS3 (arrows in application mode, F1-F4), ESC
// with one character (Alt with a key), or ESC alone.
// eslint-disable-next-line no-control-regex -- ESC is what it looks for
const escapeSequence = /\x1b(?:\[[0-?]*[ -/]*[@-~]?|O.?|[^[O])?/gs;
// Every other control character, C0 and C1, except the line ends and the tab, which are
// white space between answers as the program reads them.
// eslint-disable-next-line no-control-regex -- control characters are what it looks for
const controlCharacter = /[\x00-\x08\x0b\x0c\x0e-\x1f\x7f\x80-\x9f]/g;

// `text`, one key press or a paste, as it may go into a line being edited. `oneKey`: it is
// known to be one key press; else only a text that is exactly an editing key is taken as one.
export function keysForLineEditing(text, oneKey = true) {
  if (oneKey && editingKeys.has(text)) {
    return text;
  }
  if (oneKey && text === wordErase) {
    return "\x17";
  }
  return text.replace(escapeSequence, "").replace(controlCharacter, "");
}

const lineEndAt = /[\r\n]/;

// The part of `text` that goes to a line being edited now, judged, up to and including its
// first line end (after it, the program may be at a pause) and at most about `most`
// characters (a long paste is judged a piece at a time, never inside an escape sequence), and
// the rest, not yet judged.
export function linePieces(text, oneKey, most = Infinity) {
  const end = (text.length > most ? text.slice(0, most) : text).search(lineEndAt);
  let length = end < 0 ? text.length : end + 1;
  if (length > most) {
    const escape = text.lastIndexOf("\x1b", most);
    length = escape > most - 64 && escape > 0 ? escape : most;
  }
  const now = text.slice(0, length);
  return { line: keysForLineEditing(now, oneKey), rest: text.slice(length) };
}

// `text` from its first line end on: what still matters of a paste once its line is full.
export function fromLineEnd(text) {
  const end = text.search(lineEndAt);
  return end < 0 ? "" : text.slice(end);
}

// Characters a terminal would take as signals (Ctrl-C, Ctrl-\, Ctrl-Z): in text longer than a
// key press they are no key of anybody's.
// eslint-disable-next-line no-control-regex -- those control characters are what it looks for
const signalCharacters = /[\x03\x1c\x1a]/g;
const graphemes = typeof Intl.Segmenter === "function" ? new Intl.Segmenter() : null;

// The first key of `text`: an escape sequence, or one character as a person sees it (an
// emoji with its skin tone included).
function firstKey(text) {
  // eslint-disable-next-line no-control-regex -- ESC is what it looks for
  const sequence = /^\x1b(?:\[[0-?]*[ -/]*[@-~]?|O.?|[^[O])?/s.exec(text);
  if (sequence) {
    return sequence[0];
  }
  if (text === "") {
    return "";
  }
  if (graphemes) {
    return graphemes.segment(text.slice(0, longestKey))[Symbol.iterator]().next().value.segment;
  }
  return String.fromCodePoint(text.codePointAt(0));
}

// No key press sends more characters than this (an emoji of several joined ones is longest).
const longestKey = 64;

// Whether `text` is one key, as a key press sends it.
export function isOneKey(text) {
  return text !== "" && text.length <= longestKey && firstKey(text) === text;
}

// What a pause takes of `text`: a key press whole; of a longer text its first key, the rest
// waiting for the prompts after the pause.
export function keyForPause(text, oneKey) {
  if (oneKey) {
    return { key: text, rest: "" };
  }
  const keys = text.replace(signalCharacters, "");
  const key = firstKey(keys);
  return { key, rest: keys.slice(key.length) };
}
