// Ruff's linter, built for Node (@astral-sh/ruff-wasm-nodejs, pinned by package-lock.json), on
// the Python files named: prints one line a finding, `FILE:ROW:COLUMN: CODE message`, and exits
// 1 if there is any. This build reads no configuration file, so the settings are here; a
// `# noqa: CODE` comment on a line switches a rule off there, with the reason beside it.
//
// usage: node tools/lint/ruff.mjs FILE...
import { readFileSync } from "node:fs";
import { PositionEncoding, Workspace } from "@astral-sh/ruff-wasm-nodejs";

const settings = {
  // Debian 12's Python: the oldest the tests run on.
  "target-version": "py311",
  "line-length": 100,
  // Ruff's own default selection: pyflakes' findings and the pycodestyle errors that no
  // formatter settles.
  lint: { select: ["E4", "E7", "E9", "F"] },
};

const workspace = new Workspace(settings, PositionEncoding.Utf32);
let findings = 0;
for (const file of process.argv.slice(2)) {
  for (const diagnostic of workspace.check(readFileSync(file, "utf8"))) {
    const { row, column } = diagnostic.start_location;
    console.log(`${file}:${row}:${column}: ${diagnostic.code ?? "syntax"} ${diagnostic.message}`);
    findings += 1;
  }
}
process.exit(findings === 0 ? 0 : 1);
