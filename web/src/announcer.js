// What a screen reader hears: each new screen once and whole. The page's own live region gets
// what the program wrote since the player's last answer or key when the program waits again
// (or ends); its text is replaced, never added to, so that it is one screen long however long
// the session, and a screen reader reads it out whether the keys came from the keyboard, the
// on-screen keys, a paste or typing ahead (then the screens passed over are read together).
// The terminal's screen is text of the page, read where a screen reader goes; it announces
// nothing by itself.

// Longer announcements (many screens typed ahead in one go) keep their end: the present
// screen and those just before it.
const longestAnnouncement = 16384;

export function addAnnouncer(page, region) {
  let written = "";
  const announce = () => {
    const lines = written.split(/[\n\f]/)
      .map((line) => line.replace(/\s+/g, " ").trim())
      .filter((line) => line !== "");
    written = "";
    if (lines.length === 0) {
      return;
    }
    region.replaceChildren(...lines.map((line) => {
      const paragraph = document.createElement("p");
      paragraph.textContent = line;
      return paragraph;
    }));
  };
  page.observe({
    started() {
      written = "";
      region.replaceChildren();
    },
    output(text) {
      written += text;
      if (written.length > longestAnnouncement) {
        const cut = written.indexOf("\n", written.length - longestAnnouncement);
        written = written.slice(cut >= 0 ? cut + 1 : written.length - longestAnnouncement);
      }
    },
    waiting: announce,
    // The end, or what stopped the program, is said with the last screen, once, before Play
    // again takes the focus (end_screen.js waits for the keys to be quiet).
    ended(message) {
      written += `\n${message}`;
      announce();
    },
  });
}
