// The row of on-screen keys under the terminal, for phones and tablets whose own keyboard
// covers the screen: each types what the key of its name types on a keyboard.
const keyText = { "⌫": "\x7f", Enter: "\r" };

export function addOnScreenKeys(container, type) {
  for (const button of container.querySelectorAll("button")) {
    // The terminal keeps the focus, and a phone its keyboard as it was.
    button.addEventListener("mousedown", (event) => event.preventDefault());
    button.addEventListener("click", () => {
      const name = button.textContent;
      type(keyText[name] ?? name);
    });
  }
}
