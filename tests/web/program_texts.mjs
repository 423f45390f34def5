// The program's fixed texts, its generator's constants and the screenshots' first second, as
// tools/shared/program_texts.json holds them for every test and tool.
import { readFileSync } from "node:fs";

const data = JSON.parse(readFileSync(new URL("../../tools/shared/program_texts.json", import.meta.url), "utf8"));

export const texts = data.texts;
export const generator = data.generator;
export const firstScreenshotSecond = data.screenshots.first_second;
// The last line of the menu, where it waits for the answer.
export const menuPrompt = texts.menu.slice(texts.menu.lastIndexOf("\n") + 1);
// The pause's prompt while it waits: its line end comes with the key.
export const pausePrompt = texts.pause.slice(0, -1);
// The notice and its pause as the screen shows them while the pause waits.
export const firstScreen = (texts.notice + texts.pause).trimEnd();
