// The page's pseudo-terminal session (web/src/pty_session.js) in node, with xterm-pty's line
// discipline and no browser: the rules it holds for every way a line reaches the program.
//
// usage: node tests/web/pty_session_test.mjs   (after `npm ci` in web/)
import { test } from "node:test";
import assert from "node:assert/strict";
import { PtySession, longestLine } from "../../web/src/pty_session.js";

// Types `text` (a paste comes in pieces, between which the session yields) and returns once the
// session has given to the line discipline all it gives now. `oneKey`: a key press, not a paste.
async function typed(session, text, oneKey = false) {
  session.input(text, oneKey);
  while (session.feeding) {
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}

// The next read of a program that waits for input, as a string (null at the end of input).
async function nextRead(session, size = 1 << 20, waitMilliseconds = -1) {
  const bytes = await session.read(size, waitMilliseconds);
  return bytes === null ? null : new TextDecoder().decode(bytes);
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
    // [what is typed, a paste or a key press each, the line then being edited]
    [["a".repeat(4094)], "a".repeat(4094)],
    [["a".repeat(4095)], "a".repeat(4095)],
    [["a".repeat(4096)], "a".repeat(4095)],
    [["a".repeat(4095) + "bc"], "a".repeat(4095)],
    // A pasted megabyte without a line end: its pieces stop at the cap too.
    [["m".repeat(1 << 20)], "m".repeat(4095)],
    // Backspace is no text and still works at the cap; the byte after it fits.
    [["a".repeat(4095), "\x7f", "b"], "a".repeat(4094) + "b"],
  ];
  for (const [typing, line] of cases) {
    const session = new PtySession();
    const reading = nextRead(session);
    for (const text of typing) {
      await typed(session, text, text.length === 1);
    }
    const what = `typed ${typing.join("").length} bytes ending ${JSON.stringify(typing.join("").slice(-3))}`;
    sameText(new TextDecoder().decode(session.lineBeingEdited()), line, what);
    // Enter still ends the full line: the program reads the line and its end.
    await typed(session, "\r", true);
    sameText(await reading, `${line}\n`, `Enter after ${what}`);
  }
});

test("at a pause, in key mode, nothing is capped: every key reaches the program", async () => {
  const session = new PtySession();
  session.setKeyMode(true);
  await typed(session, "k".repeat(5000), true);
  sameText(await readable(session), "k".repeat(5000));
});

test("the line kept beside xterm-pty's discipline is the line the discipline hands over, " +
     "through every editing key (a changed xterm-pty fails here)", async () => {
  // The same keys every time: a linear congruential generator from a fixed seed.
  let seed = 36;
  const random = (count) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return Math.floor((seed / 2147483648) * count);
  };
  const keys = ["1", "2", "x", " ", "-", "_", "é", "€", "👍", "\t", "\x7f", "\x7f", "\x17", "\x15"];
  for (let round = 0; round < 200; round += 1) {
    const session = new PtySession();
    const reading = nextRead(session);
    const typing = [];
    for (let count = random(12); count > 0; count -= 1) {
      typing.push(keys[random(keys.length)]);
      await typed(session, typing[typing.length - 1], true);
    }
    const line = new TextDecoder().decode(session.lineBeingEdited());
    await typed(session, "\r", true);
    assert.equal(await reading, `${line}\n`, `after ${JSON.stringify(typing)}`);
  }
});

test("what is typed is judged where the program reads it: a paste at a pause gives the pause " +
     "one key and each prompt after it only what could be typed there, and never ends the " +
     "input", async () => {
  const cases = [
    // [pasted at the pause, the pause's key, the lines the prompts after it read]
    ["x1\r3\r2\x035\r", "x", ["1\n", "3\n", "25\n"]],
    ["\x03\x1c\x1a7\r", "7", []],
    ["x1\x1b[A2\x16\x1a3\r4\x1c\r", "x", ["123\n", "4\n"]],
    // Empty lines answer nothing: a paste's are left out, echo and all.
    ["\r".repeat(5000) + "2\r", "\n", ["2\n"]],
    ["👍🏽1 8 \r", "👍🏽", ["1 8 \n"]],
  ];
  for (const [pasted, key, lines] of cases) {
    const session = new PtySession();
    session.setKeyMode(true);
    const keyRead = session.read(1, -1);
    await typed(session, pasted);
    const taken = [...await keyRead];
    // The rest of the key's press comes at once, as the program reads it.
    for (let more = await session.read(64, 25); more.length > 0; more = await session.read(64, 25)) {
      taken.push(...more);
    }
    assert.equal(new TextDecoder().decode(Uint8Array.from(taken)), key,
      `the pause's key of ${JSON.stringify(pasted)}`);
    session.setKeyMode(false);
    for (const line of lines) {
      assert.equal(await nextRead(session), line, `after ${JSON.stringify(pasted)}`);
    }
    assert.equal(await nextRead(session, 1 << 20, 25), "", `more after ${JSON.stringify(pasted)}`);
    assert.equal(session.inputPending(), false, `${JSON.stringify(pasted)} left something`);
    assert.equal(session.inputEnded, false, `${JSON.stringify(pasted)} ended the input`);
  }
});

test("Ctrl-C and Ctrl-\\ pressed as keys end the input at a prompt and at a pause", async () => {
  for (const [key, atPause] of [["\x03", false], ["\x1c", false], ["\x03", true], ["\x1c", true]]) {
    const session = new PtySession();
    session.setKeyMode(atPause);
    const reading = nextRead(session, atPause ? 1 : 1 << 20);
    await typed(session, key, true);
    assert.equal(await reading, null, `${JSON.stringify(key)} ${atPause ? "at a pause" : "at a prompt"}`);
  }
});

test("a tap given before the program reads is a key at a pause and nothing at a prompt, in the " +
     "order it came among the keys", async () => {
  const cases = [
    // [what came before the program read: a tap, or a key's text; the pause's key, the line
    // the prompt after it reads]
    [["tap", "2", "\r"], "\n", "2\n"],
    [["x", "tap", "2", "\r"], "x", "2\n"],
    [["tap", "tap", "tap", "2", "\r"], "\n", "2\n"],
  ];
  for (const [given, key, line] of cases) {
    const session = new PtySession();
    for (const one of given) {
      if (one === "tap") {
        session.tap();
      } else {
        session.input(one, true);
      }
    }
    session.setKeyMode(true);
    assert.equal(await nextRead(session, 1), key, `the pause's key after ${JSON.stringify(given)}`);
    // A second tap, if any, is the key of a second pause.
    if (given.filter((one) => one === "tap").length > 1) {
      session.setKeyMode(false);
      session.setKeyMode(true);
      assert.equal(await nextRead(session, 1), "\n", `the second pause after ${JSON.stringify(given)}`);
    }
    session.setKeyMode(false);
    assert.equal(await nextRead(session), line, `the prompt's line after ${JSON.stringify(given)}`);
    assert.equal(session.inputPending(), false, `${JSON.stringify(given)} left something`);
  }
});
