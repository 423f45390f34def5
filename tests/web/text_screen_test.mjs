// The page's terminal (web/src/text_screen.js) in node, without a page: what it makes of what
// the program and the line discipline write, and the bytes it sends for keys that type no
// text (web/src/terminal_keys.js). The page tests drive the same in three browsers; these
// pin the edges one by one.
//
// usage: node tests/web/text_screen_test.mjs   (after `npm ci` in web/)
import { test } from "node:test";
import assert from "node:assert/strict";
import { TextScreen } from "../../web/src/text_screen.js";
import { PtySession, clearSequence } from "../../web/src/pty_session.js";
import { keySequence } from "../../web/src/terminal_keys.js";

const encoder = new TextEncoder();

// The screen after `writes`, each a string or bytes, written one after the other.
function screenAfter(...writes) {
  const screen = new TextScreen();
  for (const data of writes) {
    screen.write(data);
  }
  return screen.text();
}

test("what is written: line ends, returns, erases, tabs, the clear, cut writes", () => {
  const cases = [
    ["plain lines", ["one\r\ntwo\r\n"], "one\ntwo"],
    ["a return writes over the line", ["abcdef\rXY"], "XYcdef"],
    ["an erase as the discipline echoes it", ["12\b \b"], "1"],
    ["an erase at the line's start stays there", ["\b\bab"], "ab"],
    ["a tab to the next eighth column", ["a\tb"], "a       b"],
    ["the clear empties screen and scroll-back", ["before\r\nmore", clearSequence, "after"], "after"],
    ["the line erased from the cursor on", ["abcdef\r\x1b[K", "x"], "x"],
    ["colours and the like are nothing", ["\x1b[1;31mred\x1b[0m"], "red"],
    ["an escape sequence cut between writes", ["a\x1b[", "1m", "b"], "ab"],
    ["the clear cut between writes", ["gone\x1b[H\x1b", "[2J\x1b[3J", "kept"], "kept"],
    ["a character's bytes cut between writes", [encoder.encode("é").slice(0, 1), encoder.encode("é").slice(1)], "é"],
    ["bell and other controls draw nothing", ["a\x07\x00b"], "ab"],
    ["empty lines under the text are no text", ["x\r\n\r\n\r\n"], "x"],
    ["a line end keeps the column, as a terminal's does", ["ab\ncd"], "ab\n  cd"],
  ];
  for (const [what, writes, expected] of cases) {
    assert.equal(screenAfter(...writes), expected, what);
  }
});

test("the scroll-back keeps the last lines and drops the first", () => {
  const screen = new TextScreen();
  for (let line = 0; line < 3000; line += 1) {
    screen.write(`line ${line}\r\n`);
  }
  const lines = screen.text().split("\n");
  assert.equal(lines.at(-1), "line 2999");
  assert.ok(lines.length <= 1000 + screen.rows + 1, `${lines.length} lines kept`);
  assert.ok(lines.length >= 1000, `only ${lines.length} lines kept`);
});

// The line discipline's echo drawn on the screen: what a player sees while editing an answer.
test("the discipline's echo: typing, Backspace over wide and joined characters, Ctrl-U", async () => {
  const cases = [
    ["12", "\x7f", "1"],
    ["1é", "\x7f", "1"],
    ["1🎲", "\x7f", "1"],
    ["12 34", "\x17", "12"],
    ["12 34", "\x15", ""],
  ];
  for (const [typed, key, expected] of cases) {
    const screen = new TextScreen();
    const session = new PtySession();
    session.attach(screen);
    screen.write("? ");
    const reading = session.read(100, -1);
    session.input(typed, false);
    session.input(key, true);
    // Each piece goes to the discipline in a task of its own.
    await new Promise((resolve) => setTimeout(resolve, 20));
    assert.equal(screen.text(), `? ${expected}`.trimEnd(), `${JSON.stringify(typed)} then ${JSON.stringify(key)}`);
    session.input("\r", true);
    await reading;
    session.dispose();
  }
});

test("keys that type no text: a terminal's bytes; keys that type text: left to the text field", () => {
  const key = (name, modifiers = {}, code = "") =>
    ({ key: name, code, shiftKey: false, altKey: false, ctrlKey: false, metaKey: false, ...modifiers });
  const cases = [
    [key("Enter"), "\r"],
    [key("Backspace"), "\x7f"],
    [key("Backspace", { ctrlKey: true }), "\x08"],
    [key("Backspace", { altKey: true }), "\x1b\x7f"],
    [key("Tab", { shiftKey: true }), "\x1b[Z"],
    [key("Escape"), "\x1b"],
    [key("ArrowLeft"), "\x1b[D"],
    [key("ArrowUp", { ctrlKey: true }), "\x1b[1;5A"],
    [key("Home"), "\x1b[H"],
    [key("Delete"), "\x1b[3~"],
    [key("PageDown", { shiftKey: true }), "\x1b[6;2~"],
    [key("F1"), "\x1bOP"],
    [key("F12"), "\x1b[24~"],
    [key("c", { ctrlKey: true }, "KeyC"), "\x03"],
    [key("C", { ctrlKey: true, shiftKey: true }, "KeyC"), "\x03"],
    // A layout without Latin letters: the letter by the key's place.
    [key("с", { ctrlKey: true }, "KeyC"), "\x03"],
    [key("\\", { ctrlKey: true }, "Backslash"), "\x1c"],
    [key("d", { altKey: true }, "KeyD"), "\x1bd"],
    [key("a"), null],
    [key("é"), null],
    [key("v", { metaKey: true }, "KeyV"), null],
    // AltGr, which browsers report as Ctrl with Alt, types characters.
    [key("@", { ctrlKey: true, altKey: true }, "KeyQ"), null],
  ];
  for (const [event, expected] of cases) {
    assert.equal(keySequence(event), expected, JSON.stringify(event));
  }
  // On a Mac, Option types characters.
  assert.equal(keySequence(key("ø", { altKey: true }, "KeyO"), true), null);
});
