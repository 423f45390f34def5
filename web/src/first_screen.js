// The program's first screen as the HTML brought it (web/make_page.mjs) stays over the
// terminal until the program has drawn the same there, and goes in the frame that draws it, so
// that the page never shows an empty terminal in between. Screen readers read the terminal
// from the start.
export function replaceFirstScreen(page, element) {
  if (!element) {
    return;
  }
  element.setAttribute("aria-hidden", "true");
  let replaced = false;
  const replace = () => {
    if (!replaced) {
      replaced = true;
      // The terminal draws in an animation frame asked for when the text is written; this one
      // is asked for after it, so runs in the same frame, after it.
      page.terminal.write("", () => requestAnimationFrame(() => element.remove()));
    }
  };
  // A run that fails before its first wait shows its end under the terminal's own screen.
  page.observe({ waiting: replace, ended: replace });
}
