// Plays the web page as if it were the program on piped input, so that the tests of piped
// sessions can put the page beside the native builds: the page's clock shows the second this
// driver started in, the answers come from standard input a line at a time, typed on the
// page's keyboard whenever the program waits for one, a pause gets a key press (an arrow key,
// which can be no answer), the end of input is Ctrl-D, and what the program writes goes to
// standard output, each clear as a form feed, as a piped run writes it.
//
// usage: node tests/web/driver.mjs [--engine chromium|firefox|webkit] [--check-screens]
//                                  [--second SECOND] PAGE_HTML
// --engine: the browser engine (tests/web/engines.mjs), Chromium when none is named.
// --check-screens: at every wait, the screen must show what the program wrote since the last
// clear, with the answers echoed where they were typed; otherwise the driver fails (status 1).
// --second: the page's clock shows that second instead, to play a session again by hand.
// Taken before anything is loaded, as a program reads the clock as it starts.
let second = Math.floor(Date.now() / 1000);
const { launchBrowser, openPage, waitBeyond, expectedScreen, screenShows, typeText, takeEngineOption } =
  await import("./browser.mjs");

const USAGE = "usage: node tests/web/driver.mjs [--engine chromium|firefox|webkit] [--check-screens] " +
  "[--second SECOND] PAGE_HTML";
const argumentsGiven = process.argv.slice(2);
let engine;
try {
  engine = takeEngineOption(argumentsGiven);
} catch (error) {
  console.error(`${error.message}\n${USAGE}`);
  process.exit(2);
}
let checkScreens = false;
while (argumentsGiven.length > 1) {
  if (argumentsGiven[0] === "--check-screens") {
    checkScreens = true;
    argumentsGiven.shift();
  } else if (argumentsGiven[0] === "--second") {
    second = Number(argumentsGiven[1]);
    argumentsGiven.splice(0, 2);
  } else {
    break;
  }
}
const pagePath = argumentsGiven[0];
if (!pagePath || argumentsGiven.length !== 1 || !Number.isInteger(second)) {
  console.error(USAGE);
  process.exit(2);
}

let input = "";
let inputEnded = false;
let inputArrived = () => {};
process.stdin.setEncoding("utf8");
process.stdin.on("data", (text) => {
  // A line end is a line end, whichever form: the page's terminal hands over a line on each.
  input += text.replace(/\r\n?/g, "\n");
  inputArrived();
});
process.stdin.on("end", () => {
  inputEnded = true;
  inputArrived();
});

// The next line to type. A piped program reads a word as soon as white space ends it, with
// or without a line end, and the page's terminal hands over whole lines: so words that came
// without a line end after them get one, which changes no answer.
function nextLine() {
  return new Promise((resolve) => {
    const attempt = () => {
      const end = input.indexOf("\n");
      const lastSpace = Math.max(input.lastIndexOf(" "), input.lastIndexOf("\t"));
      let line = null;
      if (end >= 0) {
        line = input.slice(0, end + 1);
      } else if (lastSpace >= 0) {
        line = input.slice(0, lastSpace + 1);
      } else if (inputEnded) {
        line = input;
      } else {
        return false;
      }
      input = input.slice(line.length);
      resolve(line === "" || line.endsWith("\n") ? line : line + "\n");
      return true;
    };
    if (!attempt()) {
      inputArrived = () => {
        if (attempt()) {
          inputArrived = () => {};
        }
      };
    }
  });
}

function writeOut(text) {
  return new Promise((resolve) => process.stdout.write(text, resolve));
}

const browser = await launchBrowser(engine);
let status = 0;
try {
  const { page } = await openPage(browser, pagePath, { second });
  let transcript = "";
  const echoes = [];
  let waits = 0;
  for (;;) {
    const now = await waitBeyond(page, waits, transcript.length);
    waits = now.waits;
    transcript += now.transcript;
    await writeOut(now.transcript);
    if (now.state === "ended") {
      break;
    }
    if (checkScreens) {
      const expected = expectedScreen(transcript, echoes);
      const shown = await screenShows(page, expected);
      if (shown !== expected) {
        console.error(`the screen at wait ${waits} is not what the program wrote:\n` +
          `--- expected\n${expected}\n--- shown\n${shown}\n---`);
        status = 1;
        break;
      }
    }
    if (now.state === "key") {
      await page.press("ArrowDown");
      continue;
    }
    const line = await nextLine();
    if (line === "") {
      await page.press("Control+d");
      continue;
    }
    echoes.push([transcript.length, line]);
    await typeText(page, line);
  }
  const errors = await page.errors();
  const requests = await page.requests();
  if (errors.length > 0 || requests.length > 0) {
    console.error(`the page reported errors ${JSON.stringify(errors)} and asked for ${JSON.stringify(requests)}`);
    status = 1;
  }
} finally {
  await browser.close();
}
process.exit(status);
