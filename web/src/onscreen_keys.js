// The row of on-screen keys under the terminal, for phones and tablets whose own keyboard
// covers the screen: each key (a button of the row marked data-key) types what the key of its
// name types on a keyboard. The row may hold other buttons (the Full screen key), which are
// no keys: whichever part of the page is set up first, only the marked buttons type. After
// the end of a run nothing reads them, so they are disabled until Play again (which is then
// the next stop of Tab after the terminal).
const keyText = { Backspace: "\x7f", Enter: "\r" };

export function addOnScreenKeys(container, page) {
  const keys = () => container.querySelectorAll("button[data-key]");
  // The terminal keeps the focus, and a phone its keyboard as it was.
  container.addEventListener("mousedown", (event) => {
    if (event.target.closest("button[data-key]")) {
      event.preventDefault();
    }
  });
  container.addEventListener("click", (event) => {
    const button = event.target.closest("button[data-key]");
    if (button && !button.disabled) {
      const name = button.getAttribute("aria-label") ?? button.textContent;
      page.type(keyText[name] ?? name);
    }
  });
  const enable = (on) => {
    for (const button of keys()) {
      button.disabled = !on;
    }
  };
  page.observe({ started: () => enable(true), ended: () => enable(false) });
}
