// The page's pseudo-terminal session (web/src/pty_session.js) in node, with xterm-pty's line
// discipline and no browser: the rules it holds for every way a line reaches the program.
//
// usage: node tests/web/pty_session_test.mjs   (after `npm ci` in web/)
import { test } from "node:test";
import assert from "node:assert/strict";
import { PtySession, longestLine } from "../../web/src/pty_session.js";

// Types `text` (a paste comes in pieces, between which the session yields) and returns once the
// session has given all of it to the line discipline.
async function typed(session, text) {
  session.input(text);
  while (session.feeding) {
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}

// A long text as a failure shows it: its length and its end.
const summary = (text) => `${text.length} bytes ending ${JSON.stringify(text.slice(-2))}`;

function sameText(actual, expected, message) {
  assert.equal(summary(actual), summary(expected), message);
  assert.equal(actual, expected, message);
}

// Everything the program can read now, as a string; reads never wait.
async function readable(session) {
  let text = "";
  for (;;) {
    const bytes = await session.read(1 << 20, 0);
    if (bytes === null || bytes.length === 0) {
      return text;
    }
    text += new TextDecoder().decode(bytes);
  }
}

test("a line holds at most 4,095 bytes, as on a Linux terminal: exactly that many are kept, " +
     "the next byte is dropped, and an erase at the cap makes room again", async () => {
  assert.equal(longestLine, 4095);
  const cases = [
    // [what is typed, the line then being edited]
    ["a".repeat(4094), "a".repeat(4094)],
    ["a".repeat(4095), "a".repeat(4095)],
    ["a".repeat(4096), "a".repeat(4095)],
    ["a".repeat(4095) + "bc", "a".repeat(4095)],
    // A pasted megabyte without a line end: its pieces stop at the cap too.
    ["m".repeat(1 << 20), "m".repeat(4095)],
    // Backspace is no text and still works at the cap; the byte after it fits.
    ["a".repeat(4095) + "\x7f" + "b", "a".repeat(4094) + "b"],
  ];
  for (const [typing, line] of cases) {
    const session = new PtySession();
    await typed(session, typing);
    sameText(new TextDecoder().decode(session.lineBeingEdited()), line,
      `typed ${typing.length} bytes ending ${JSON.stringify(typing.slice(-3))}`);
    // Enter still ends the full line: the program reads the line and its end.
    await typed(session, "\r");
    sameText(await readable(session), `${line}\n`, `Enter after ${typing.length} bytes`);
  }
});

test("at a pause, in key mode, nothing is capped: every key reaches the program", async () => {
  const session = new PtySession();
  session.setKeyMode(true);
  await typed(session, "k".repeat(5000));
  sameText(await readable(session), "k".repeat(5000));
});
