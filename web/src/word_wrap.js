// Words kept whole on a narrow terminal, as a text view keeps them: where a word would cross
// the right edge, the row is filled up with blanks, so that the terminal's own wrapping starts
// the word on the next row. The row stays one line with the next (a wrapped row), so it flows
// on a resize and a copy joins it; the blanks are written concealed (SGR 8), which nothing
// else on this page writes, and screenText (page.js) leaves them out. A word longer than a row
// is broken where the terminal breaks it. The player's own typing is wrapped the same way as
// far as it comes in one piece (an answer typed key by key breaks where the row ends).
//
// The column it starts from is the terminal's cursor: the pseudo-terminal's master writes the
// next piece only once the terminal has taken the last one, so the cursor is where the piece
// goes, and the width is today's, after any resize or rotation.
const concealed = "\x1b[8m";
const revealed = "\x1b[28m";

// Returns what the pseudo-terminal's master draws on: `terminal` (xterm.js) in between.
export function wrapWords(terminal) {
  const decoder = new TextDecoder();
  return {
    write(data, callback) {
      const text = typeof data === "string" ? data : decoder.decode(data, { stream: true });
      terminal.write(keepWordsWhole(text, terminal.buffer.active.cursorX, terminal.cols), callback);
    },
    onResize: (listener) => terminal.onResize(listener),
  };
}

// `text` written from column `column` (`width` when the last column has been written and the
// next character goes to the next row) of a terminal `width` columns wide, with the blanks
// that start each word that would cross the edge on the next row.
export function keepWordsWhole(text, column, width) {
  let out = "";
  let at = 0;
  while (at < text.length) {
    const character = text[at];
    if (character === "\x1b") {
      // A control sequence: only the cursor's return home (of a clear) moves it here.
      // eslint-disable-next-line no-control-regex -- ESC is what it looks for
      const sequence = /^\x1b\[[0-?]*[ -/]*[@-~]|^\x1b[@-_]?/.exec(text.slice(at, at + 64))[0];
      if (sequence.endsWith("H")) {
        column = 0;
      }
      out += sequence;
      at += sequence.length;
      continue;
    }
    if (character === "\r") {
      column = 0;
    } else if (character === "\b") {
      column = Math.max(0, Math.min(column, width - 1) - 1);
    } else if (character === "\t") {
      column = Math.min(width - 1, (Math.floor(Math.min(column, width - 1) / 8) + 1) * 8);
    } else if (character === " ") {
      column = (column >= width ? 0 : column) + 1;
    } else if (character >= " " && character !== "\x7f") {
      let end = at;
      while (end < text.length && text[end] > " " && text[end] !== "\x7f") {
        end += 1;
      }
      const length = end - at;
      // A blank after the word is kept with it: one in the last column would start the next
      // row with a blank.
      const needs = length + (text[end] === " " ? 1 : 0);
      if (column > 0 && column < width && column + needs > width && length <= width) {
        out += concealed + " ".repeat(width - column) + revealed;
        column = width;
      }
      for (let step = 0; step < length; step += 1) {
        column = (column >= width ? 0 : column) + 1;
      }
      out += text.slice(at, end);
      at = end;
      continue;
    }
    out += character;
    at += 1;
  }
  return out;
}

// A copy of the terminal's selection holds the program's words as written: without the
// blanks that moved a word on, a wrapped row joined to the one before, trailing blanks
// trimmed as the terminal's own copy trims them. Registered on an element around the
// terminal, so it comes after the terminal's own copy and puts this text in its place.
export function copyWithoutBlanks(terminal, element) {
  element.addEventListener("copy", (event) => {
    const range = terminal.getSelectionPosition();
    if (!range || !event.clipboardData) {
      return;
    }
    event.clipboardData.setData("text/plain", selectedText(terminal, range));
    event.preventDefault();
  });
}

// `range`: the terminal's selection, columns from 0 (the end's excluded), rows of the whole
// buffer from 0.
function selectedText(terminal, { start, end }) {
  const buffer = terminal.buffer.active;
  const cell = buffer.getNullCell();
  let text = "";
  for (let row = start.y; row <= end.y; row += 1) {
    const line = buffer.getLine(row);
    if (!line) {
      break;
    }
    const part = rowText(line, cell, row === start.y ? start.x : 0, row === end.y ? end.x : line.length);
    const next = buffer.getLine(row + 1);
    if (row < end.y && next && next.isWrapped) {
      text += part;
    } else {
      text += row < end.y ? `${part.trimEnd()}\n` : part.trimEnd();
    }
  }
  return text;
}

// The text of the columns `from` to `to` (excluded) of a row of the terminal's buffer without
// the blanks that moved a word on; `cell` is any cell of the buffer, reused.
export function rowText(line, cell, from = 0, to = line.length) {
  let text = "";
  for (let column = from; column < Math.min(to, line.length); column += 1) {
    line.getCell(column, cell);
    if (!cell.isInvisible() && cell.getWidth() > 0) {
      text += cell.getChars() || " ";
    }
  }
  return text;
}
