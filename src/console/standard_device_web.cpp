// The console of the web page: the terminal that the page draws with xterm.js, behind the
// pseudo-terminal's line discipline that the page puts between the two (web/terminal.js).
// The program runs on the browser's main thread, so every wait is an await: Asyncify
// unwinds the program's stack while the browser goes on handling keys, and rewinds it when
// the awaited bytes are there.
#include <emscripten.h>

#include <string>

#include "console/standard_device.hpp"
#include "menu/menu.hpp"

namespace console {
namespace {

// The page's side of each call is in web/terminal.js, which hands the module its
// `terminal` object. The bodies are JavaScript, which clang-format would take for C++.
// clang-format off

EM_JS(void, write_to_terminal, (const char* bytes, std::size_t size), {
    Module.terminal.write(HEAPU8.slice(bytes, bytes + size));
});

// Waits at most `wait_milliseconds` for input, all of it when negative, and copies what is
// there, up to `size` bytes. 0 when nothing came in time, -1 at the end of input.
EM_ASYNC_JS(int, read_from_terminal, (char* buffer, std::size_t size, int wait_milliseconds), {
    const bytes = await Module.terminal.read(size, wait_milliseconds);
    if (bytes === null) {
        return -1;
    }
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});

EM_JS(void, set_key_mode, (bool on), { Module.terminal.setKeyMode(on); });

EM_ASYNC_JS(void, clear_terminal, (), { await Module.terminal.clear(); });
// clang-format on

// As on a terminal elsewhere: the bytes of one key press come together, and a gap this long
// means the press is complete.
constexpr int key_bytes_gap_milliseconds = 25;

std::size_t read_input(char* buffer, std::size_t size, int wait_milliseconds) {
    const int received = read_from_terminal(buffer, size, wait_milliseconds);
    return received < 0 ? 0 : static_cast<std::size_t>(received);
}

// Puts the line discipline back in its editing mode however the pause is left.
class key_mode_guard {
  public:
    key_mode_guard() { set_key_mode(true); }
    key_mode_guard(const key_mode_guard&) = delete;
    key_mode_guard& operator=(const key_mode_guard&) = delete;
    ~key_mode_guard() { set_key_mode(false); }
};

}  // namespace

standard_device::standard_device() {
    input_is_terminal_ = true;
    output_is_terminal_ = true;
    clear_with_escape_sequences_ = true;
}

standard_device::~standard_device() = default;

void standard_device::write(std::string_view bytes) {
    write_to_terminal(bytes.data(), bytes.size());
    if (!bytes.empty()) {
        output_at_line_start_ = bytes.back() == '\n';
    }
}

// The terminal in the page takes every byte; nothing can fail there.
int standard_device::end_after_output_failure(const output_failed&) {
    return 1;
}

std::size_t standard_device::read(char* buffer, std::size_t size) {
    if (!typed_ahead_.empty()) {
        // Read in the pause's mode, these were never echoed: shown now, as the prompt takes
        // them, as on a terminal elsewhere, so that what is answered is seen. The page's
        // terminal always shows what is typed.
        const std::size_t count = typed_ahead_.take_line(buffer, size);
        const std::string shown = echo_of({buffer, count});
        write_to_terminal(shown.data(), shown.size());
        return count;
    }
    return read_input(buffer, size, -1);
}

// The same rule as on a Linux terminal: the first key, and whatever follows at once that can
// never be an answer (the rest of an emoji, an escape sequence, an input method's word);
// plain ASCII in the same burst stays for the answers.
void standard_device::wait_for_key() {
    const key_mode_guard guard;
    char key = 0;
    if (!typed_ahead_.empty()) {
        // Typed ahead and not read by anyone yet: like any key typed ahead, it answers the pause.
        key = typed_ahead_.take_key();
    } else if (read_input(&key, 1, -1) != 1) {
        return;
    }
    typed_ahead_.read_rest_of_key(
        static_cast<unsigned char>(key), most_typed_ahead, [](char* buffer, std::size_t size) {
            return read_input(buffer, size, key_bytes_gap_milliseconds);
        });
}

void standard_device::clear_screen() {
    // The page erases the screen and the scroll-back, as a terminal does on
    // "\x1b[H\x1b[2J\x1b[3J".
    clear_terminal();
    output_at_line_start_ = true;
}

}  // namespace console

// The page's entry: the whole dialogue, once per call. Each call starts from the clock, as a
// program started anew does.
extern "C" EMSCRIPTEN_KEEPALIVE int dice_run_program() {
    return menu::run_program();
}
