// ESLint's findings one a line, `FILE:LINE:COLUMN: message [rule]`, with paths from the current
// folder, the form every check of the lint stage prints (ESLint 9 no longer ships one).
const { relative } = require("node:path");

module.exports = (results) =>
  results
    .flatMap(({ filePath, messages }) =>
      messages.map(({ line, column, message, ruleId }) =>
        `${relative(process.cwd(), filePath)}:${line ?? 0}:${column ?? 0}: ${message} [${ruleId ?? "error"}]`))
    .join("\n");
