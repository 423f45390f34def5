// ESLint's recommended rules for the page's JavaScript (web/) and its tests (tests/web/). Run by
// the lint stage from the project's folder: `eslint --config tools/lint/eslint.config.mjs`.
import js from "@eslint/js";
import globals from "globals";

export default [
  {
    ignores: ["**/node_modules/**", "build/**"],
  },
  js.configs.recommended,
  {
    files: ["**/*.js", "**/*.mjs"],
    languageOptions: {
      ecmaVersion: 2024,
      sourceType: "module",
    },
  },
  {
    // The page's modules run in the browser.
    files: ["web/src/**/*.js"],
    languageOptions: { globals: globals.browser },
  },
  {
    files: ["web/service_worker.js"],
    languageOptions: { sourceType: "script", globals: globals.serviceworker },
  },
  {
    // Emscripten's JavaScript library: a script it links into the program's module, where
    // these names are its own.
    files: ["web/device_library.js"],
    languageOptions: {
      sourceType: "script",
      globals: {
        ...globals.browser,
        mergeInto: "readonly",
        LibraryManager: "readonly",
        Module: "readonly",
        HEAPU8: "readonly",
        Asyncify: "readonly",
      },
    },
  },
  {
    // The tools that make the page, and the tests, run in Node; the tests also hand functions to
    // the browser to run in the page, so the browser's names are theirs too.
    files: ["web/*.mjs", "tests/web/**/*.mjs"],
    languageOptions: { globals: { ...globals.node } },
  },
  {
    files: ["tests/web/**/*.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
