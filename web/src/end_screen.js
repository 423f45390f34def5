// The end screen stays until the player means to play again. The program ends on a key (the
// last answer's Enter), and keys go on coming for a moment: Enter pressed twice, a key held
// down and repeating. Play again gets the focus only once the keyboard has been quiet, so
// that no key that began before can press it, and a held key's repeats never press it. A
// click or a tap presses it at any time.

// How long no key goes down or up before Play again takes the focus. A held key repeats
// far more often than this, so a key held through the end keeps it from the button.
const quietMilliseconds = 500;
// A key seen going down and never up (its keyup went to another window, say) counts as held
// no longer than this without a repeat.
const longestHold = 3000;

export function keepEndScreen(page, button) {
  const held = new Set();
  let lastKeyAt = -Infinity;
  const seen = (event) => {
    lastKeyAt = performance.now();
    if (event.type === "keydown") {
      held.add(event.code || event.key);
    } else {
      held.delete(event.code || event.key);
    }
  };
  window.addEventListener("keydown", seen, true);
  window.addEventListener("keyup", seen, true);
  window.addEventListener("blur", () => held.clear());

  // A repeat is a key held since before: it presses nothing.
  button.addEventListener("keydown", (event) => {
    if (event.repeat) {
      event.preventDefault();
    }
  });

  let timer = null;
  const focusWhenQuiet = () => {
    timer = null;
    if (button.hidden || button.closest("[hidden]") || !page.session?.finished) {
      return;
    }
    const quietFor = performance.now() - lastKeyAt;
    if (quietFor >= longestHold || (held.size === 0 && quietFor >= quietMilliseconds)) {
      // Unless the player has put the focus somewhere else of their own accord, or selected
      // text in the terminal to copy it there.
      const focused = document.activeElement;
      const free = !focused || focused === document.body ||
        ((focused === page.terminal.textarea || focused === page.terminal.screen) &&
          !page.terminal.hasSelection());
      if (free) {
        button.focus();
      }
      return;
    }
    timer = setTimeout(focusWhenQuiet, Math.max(50, quietMilliseconds - quietFor));
  };
  page.observe({
    ended() {
      clearTimeout(timer);
      timer = setTimeout(focusWhenQuiet, quietMilliseconds);
    },
  });
}
