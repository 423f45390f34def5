// A static host as the web app is hosted on one (web/make_app.mjs's folder on GitHub Pages or
// any web server): a folder served from 127.0.0.1 under a sub-path by a server of the test's
// own, which answers `Cache-Control: max-age=600` as GitHub Pages does, and which a test stops
// to take the network away.
import { existsSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize, sep } from "node:path";

// A host that puts the folder somewhere below its root.
export const SUB_PATH = "/players/table 2/dice/";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
  ".webmanifest": "application/manifest+json", ".png": "image/png", ".svg": "image/svg+xml",
  ".wasm": "application/wasm",
};

// A static host serving `root` under SUB_PATH: what it has, with `max-age=600`, and 404 for
// the rest. `root` may change under it (an upload); stop() takes it off the network, every open
// connection with it, and start() brings it back at the same address.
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
      const relative = normalize(path.slice(SUB_PATH.length) || "index.html");
      if (!relative.startsWith("..") && !relative.startsWith(sep)) {
        file = join(this.root, relative);
      }
    }
    if (file === null || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found");
      return;
    }
    response.writeHead(200, {
      "Content-Type": types[extname(file)] ?? "application/octet-stream",
      "Cache-Control": "max-age=600",
    });
    response.end(readFileSync(file));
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
