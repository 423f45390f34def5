// The row of on-screen keys under the terminal, for phones and tablets whose own keyboard
// covers the screen: each types what the key of its name types on a keyboard. After the end
// of a run nothing reads them, so they are disabled until Play again (which is then the next
// stop of Tab after the terminal).
const keyText = { Backspace: "\x7f", Enter: "\r" };

export function addOnScreenKeys(container, page) {
  const buttons = [...container.querySelectorAll("button")];
  for (const button of buttons) {
    // The terminal keeps the focus, and a phone its keyboard as it was.
    button.addEventListener("mousedown", (event) => event.preventDefault());
    button.addEventListener("click", () => {
      const name = button.getAttribute("aria-label") ?? button.textContent;
      page.type(keyText[name] ?? name);
    });
  }
  const enable = (on) => {
    for (const button of buttons) {
      button.disabled = !on;
    }
  };
  page.observe({ started: () => enable(true), ended: () => enable(false) });
}
