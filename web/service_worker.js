// The web app's service worker: it keeps one release's files (index.html, the program's wasm,
// the manifest, the icons) in a cache of that release and answers from it first, so that the
// app starts with no network. web/make_app.mjs writes the release's version and each file's SHA-256 below; a
// new release is therefore a new worker, which the browser fetches on the next start, installs
// beside the old one and, once every file of the new release is kept, puts in its place: the
// start after that is the new release, and the old cache is deleted.
//
// A release's files are kept all or none, and only as that release made them: a file that
// the host lacks (an upload cut short) or still sends from the release before (a host or
// browser cache that keeps files for minutes) fails the install, the release in use stays as
// it was, and the page says why. So a start never mixes the files of two releases.

// make_app.mjs puts the release in place of the null, which keeps this file JavaScript as it
// stands, so that it is linted as it is written.
const RELEASE = /*RELEASE*/ null;

const scope = self.registration.scope;
// The scope is in the name: two copies of the app in two folders of one host keep their own.
const CACHE = `dice ${RELEASE.version} ${RELEASE.digest} ${scope}`;
const isOurs = (name) => name.startsWith("dice ") && name.endsWith(` ${scope}`);

self.addEventListener("install", (event) => {
  event.waitUntil(keepRelease().then(() => self.skipWaiting(), async (error) => {
    await caches.delete(CACHE).catch(() => {});
    await tell(error);
    throw error;
  }));
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name !== CACHE && isOurs(name)) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") {
    return;
  }
  const url = new URL(request.url);
  url.search = "";
  url.hash = "";
  if (!url.href.startsWith(scope)) {
    return;
  }
  // The start URL is the folder itself.
  const path = url.href.slice(scope.length) || "index.html";
  if (Object.hasOwn(RELEASE.files, path)) {
    event.respondWith(answer(path, request));
  }
});

async function answer(path, request) {
  const kept = await caches.match(new URL(path, scope).href, { cacheName: CACHE });
  if (kept) {
    return kept;
  }
  // Not kept (the browser cleared its storage, or refused it): the host's, while there is a
  // network.
  try {
    return await fetch(request);
  } catch (error) {
    if (request.mode === "navigate") {
      return notKeptPage();
    }
    throw error;
  }
}

async function keepRelease() {
  const entries = await Promise.all(Object.entries(RELEASE.files).map(async ([path, digest]) => {
    const url = new URL(path, scope).href;
    let response;
    try {
      // Past the browser's HTTP cache, which may hold the file of the release before.
      response = await fetch(url, { cache: "reload" });
    } catch (error) {
      throw new Error(`${path} could not be fetched (${error.message}).`);
    }
    if (!response.ok) {
      throw new Error(`the host answers ${response.status} for ${path}, a file of release ` +
        `${RELEASE.version}; is the folder uploaded whole?`);
    }
    if (await sha256(await response.clone().arrayBuffer()) !== digest) {
      throw new Error(`the host sends a ${path} that is not release ${RELEASE.version}'s ` +
        `(a file of another release, or one the host changed).`);
    }
    return [url, response];
  }));
  const cache = await caches.open(CACHE);
  await Promise.all(entries.map(([url, response]) => cache.put(url, response)));
}

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

// The pages of this folder hear why their release is not kept.
async function tell(error) {
  const reason = error instanceof Error ? error.message : String(error);
  const pages = await self.clients.matchAll({ type: "window", includeUncontrolled: true });
  for (const page of pages) {
    if (page.url.startsWith(scope)) {
      page.postMessage({ dice: "not kept", reason });
    }
  }
}

function notKeptPage() {
  const text = "dice is not kept on this device, and the network cannot be reached. " +
    "Open it again once the network is back.";
  return new Response(`<!DOCTYPE html><html lang="en"><meta charset="utf-8">` +
    `<meta name="viewport" content="width=device-width, initial-scale=1"><title>dice</title>` +
    `<body style="background:#000;color:#fff;font-family:sans-serif;padding:1em">` +
    `<p>${text}</p></body></html>`,
    { status: 503, headers: { "Content-Type": "text/html; charset=utf-8" } });
}
