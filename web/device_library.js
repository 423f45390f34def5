// The console device's side in JavaScript (src/console/standard_device_web.cpp declares these
// functions; Emscripten links this file in with --js-library). It is the whole contract
// between the program and the page: the page hands the module a `terminal` object when it
// creates it (web/src/main.js), with
//   write(bytes)                  the program's output, a Uint8Array, drawn as it comes;
//   read(size, waitMilliseconds)  a promise of at most `size` typed bytes (a Uint8Array):
//                                 waits for them without end when waitMilliseconds < 0, else at
//                                 most that long (then an empty array); null at the end of input;
//   setKeyMode(on)                true at a pause (keys one by one, not echoed), false after it
//                                 (lines edited and echoed);
//   clear()                       a promise: the screen and the scroll-back erased.
// The program runs on the browser's main thread, so each wait is an await: Asyncify unwinds the
// program's stack while the browser goes on handling keys, and rewinds it when the awaited bytes
// are there (the two waiting functions are in the link's ASYNCIFY_IMPORTS).
mergeInto(LibraryManager.library, {
  dice_write_to_terminal: function (bytes, size) {
    Module.terminal.write(HEAPU8.slice(bytes, bytes + size));
  },

  // Copies what came into `buffer`; returns how many bytes, 0 when nothing came in time, -1 at
  // the end of input.
  dice_read_from_terminal__deps: ["$Asyncify"],
  dice_read_from_terminal: function (buffer, size, waitMilliseconds) {
    return Asyncify.handleAsync(async () => {
      const bytes = await Module.terminal.read(size, waitMilliseconds);
      if (bytes === null) {
        return -1;
      }
      HEAPU8.set(bytes, buffer);
      return bytes.length;
    });
  },

  dice_set_key_mode: function (on) {
    Module.terminal.setKeyMode(on !== 0);
  },

  dice_clear_terminal__deps: ["$Asyncify"],
  dice_clear_terminal: function () {
    return Asyncify.handleAsync(async () => {
      await Module.terminal.clear();
    });
  },
});
