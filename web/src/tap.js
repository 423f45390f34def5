// A tap as the page takes one, on the first screen (early_input.js) and in the terminal
// (page.js) alike: the main button (a touch's tap comes as it) pressed and let go within a
// few CSS pixels of where it went down. A drag that selects text to copy is none, nor is a
// right click (the browser's menu).
const dragDistance = 4;

// Where a press that may begin a tap went down, or null.
export function tapStart(event) {
  return event.button === 0 ? { x: event.clientX, y: event.clientY } : null;
}

// Whether the release `event` ends a tap begun at `pressedAt` (from tapStart).
export function isTap(pressedAt, event) {
  return pressedAt !== null && event.button === 0 &&
    Math.hypot(event.clientX - pressedAt.x, event.clientY - pressedAt.y) <= dragDistance;
}
