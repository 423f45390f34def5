// Where the page is hosted as the web app (index.html with its manifest, its service worker
// and icons beside it, see web/make_app.mjs), the browser keeps the app's files for play with
// no network and for the home screen. The one-file page opened from disk has no manifest, and
// nothing here touches the browser's workers there.
//
// What keeps the player from offline play is said on the page, below the terminal; the game
// itself plays on either way, from the network or from what the browser keeps.
const WORKER = "service-worker.js";

export function keepForOffline(before) {
  if (!document.querySelector('link[rel="manifest"]') || !/^https?:$/.test(location.protocol)) {
    return;
  }
  if (!("serviceWorker" in navigator)) {
    // Browsers give workers to pages of https: hosts (and of this computer) only, and some
    // none in a private window.
    note(before, "This browser keeps no copy of dice here for play without a network " +
      "(it needs the page served over https, outside a private window).");
    return;
  }
  const workers = navigator.serviceWorker;
  workers.addEventListener("message", (event) => {
    if (event.data?.dice === "not kept") {
      note(before, `dice could not be kept on this device for play without a network: ` +
        `${event.data.reason} It plays on with what it has.`);
    }
  });
  workers.startMessages();
  // Past the HTTP cache: a host keeps its files for minutes, and the worker of a new release
  // must reach the browser on the next start, not ten minutes later.
  workers.register(WORKER, { updateViaCache: "none" }).then((registration) => {
    // Every start looks for a new release (browsers may skip the look of their own on a
    // start soon after the last one); with no network, the release kept plays on.
    if (registration.active) {
      registration.update().catch(() => {});
    }
  }, (error) => {
    note(before, `dice could not be kept on this device for play without a network: ${error.message}`);
  });
}

function note(before, text) {
  let element = document.getElementById("app-note");
  if (!element) {
    element = document.createElement("p");
    element.id = "app-note";
    element.setAttribute("role", "status");
    before.parentNode.insertBefore(element, before);
  }
  element.textContent = text;
}
