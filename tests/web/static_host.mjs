// A static host as the web app is hosted on one (web/make_app.mjs's folder on GitHub Pages or
// any web server): a folder served from 127.0.0.1 under a sub-path by a server of the test's
// own, which answers as GitHub Pages does (`Cache-Control: max-age=600`, gzip where the client
// takes it, an ETag and 304 for a copy that is still current, `application/wasm`), so that what
// a browser keeps and what it is sent are what a player's browser keeps and is sent; a test
// stops it to take the network away.
import { createHash } from "node:crypto";
import { existsSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize, sep } from "node:path";
import { gzipSync } from "node:zlib";

// A host that puts the folder somewhere below its root.
export const SUB_PATH = "/players/table 2/dice/";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
  ".webmanifest": "application/manifest+json", ".png": "image/png", ".svg": "image/svg+xml",
  ".wasm": "application/wasm", ".json": "application/json",
};

// What GitHub Pages sends compressed: text and wasm, not the images that are compressed already.
const compressed = new Set([".html", ".js", ".webmanifest", ".svg", ".wasm", ".json"]);

// Whether a request's Accept-Encoding takes gzip (and does not refuse it with q=0).
function takesGzip(request) {
  return (request.headers["accept-encoding"] ?? "").split(",").some((coding) => {
    const [name, ...parameters] = coding.trim().toLowerCase().split(";").map((part) => part.trim());
    return (name === "gzip" || name === "*") && !parameters.includes("q=0");
  });
}

// Whether If-None-Match names `tag` (or is "*"); a weak tag matches its strong twin, as a
// GET's comparison is the weak one.
function stillCurrent(request, tag) {
  const asked = request.headers["if-none-match"];
  if (!asked) {
    return false;
  }
  const bare = (value) => value.trim().replace(/^W\//, "");
  return asked.split(",").some((value) => value.trim() === "*" || bare(value) === bare(tag));
}

// A static host serving `root` under SUB_PATH: what it has, with `max-age=600`, and 404 for
// the rest. `root` may change under it (an upload): each answer reads the file anew, and its
// ETag is its content's hash, so a file rewritten within the same second is never answered
// with 304. stop() takes it off the network, every open connection with it, and start() brings
// it back at the same address.
export class Host {
  constructor(root) {
    this.root = root;
    this.sockets = new Set();
    this.port = 0;
    this.server = null;
  }

  get url() {
    return `http://127.0.0.1:${this.port}${encodeURI(SUB_PATH)}`;
  }

  answer(request, response) {
    const path = decodeURIComponent(new URL(request.url, "http://host").pathname);
    let file = null;
    if (path.startsWith(SUB_PATH) && request.method === "GET") {
      // A folder's address (ending in "/") is its index.html, as on GitHub Pages.
      const relative = normalize(`${path.slice(SUB_PATH.length)}${path.endsWith("/") ? "index.html" : ""}`);
      if (!relative.startsWith("..") && !relative.startsWith(sep)) {
        file = join(this.root, relative);
      }
    }
    if (file === null || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found");
      return;
    }
    const content = readFileSync(file);
    const gzip = compressed.has(extname(file)) && takesGzip(request);
    // A representation of its own for each coding, as the bytes sent differ.
    const tag = `"${createHash("sha256").update(content).digest("hex").slice(0, 32)}${gzip ? "-gzip" : ""}"`;
    const headers = {
      "Content-Type": types[extname(file)] ?? "application/octet-stream",
      "Cache-Control": "max-age=600",
      ETag: tag,
      ...(compressed.has(extname(file)) ? { Vary: "Accept-Encoding" } : {}),
    };
    if (stillCurrent(request, tag)) {
      response.writeHead(304, headers);
      response.end();
      return;
    }
    const body = gzip ? gzipSync(content) : content;
    response.writeHead(200, { ...headers, ...(gzip ? { "Content-Encoding": "gzip" } : {}), "Content-Length": body.length });
    response.end(body);
  }

  async start() {
    this.server = createServer((request, response) => this.answer(request, response));
    this.server.on("connection", (socket) => {
      this.sockets.add(socket);
      socket.on("close", () => this.sockets.delete(socket));
    });
    await new Promise((done, fail) => {
      this.server.once("error", fail);
      this.server.listen(this.port, "127.0.0.1", done);
    });
    this.port = this.server.address().port;
    return this;
  }

  async stop() {
    if (!this.server) {
      return;
    }
    const closed = new Promise((done) => this.server.close(done));
    for (const socket of this.sockets) {
      socket.destroy();
    }
    await closed;
    this.server = null;
  }
}
