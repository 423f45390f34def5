// On a touch screen the first screen's "Press <ALT> + <ENTER>" has no keys to press: an
// on-screen key does what Alt+Enter does, where the browser can show the page full screen.
import { fullScreenAvailable, inFullScreen, toggleFullScreen } from "./full_screen.js";

export function addFullScreenOnScreenKey(container) {
  const touch = window.matchMedia("(pointer: coarse)").matches || navigator.maxTouchPoints > 0;
  if (!touch || !fullScreenAvailable()) {
    return;
  }
  const button = document.createElement("button");
  button.type = "button";
  button.className = "wide";
  const show = () => {
    button.textContent = inFullScreen() ? "Leave full screen" : "Full screen";
  };
  show();
  document.addEventListener("fullscreenchange", show);
  document.addEventListener("webkitfullscreenchange", show);
  button.addEventListener("mousedown", (event) => event.preventDefault());
  button.addEventListener("click", toggleFullScreen);
  container.append(button);
}
