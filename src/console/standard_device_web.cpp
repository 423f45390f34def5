// The console of the web page: the terminal that the page draws as its own text, behind the
// pseudo-terminal's line discipline that the page puts between the two. The functions below
// are the page's (web/device_library.js, linked in with --js-library), which says what each
// does; the waiting ones suspend the program through Asyncify while the browser goes on.
#include <cstddef>
#include <string>

#include "console/standard_device.hpp"
#include "console/typed_ahead.hpp"

extern "C" {
void dice_write_to_terminal(const char* bytes, std::size_t size);
// Waits at most `wait_milliseconds` for input, without end when negative, and copies what is
// there, up to `size` bytes. 0 when nothing came in time, -1 at the end of input.
int dice_read_from_terminal(char* buffer, std::size_t size, int wait_milliseconds);
void dice_set_key_mode(bool on);
void dice_clear_terminal();
}

namespace console {
namespace {

// As on a terminal elsewhere: the bytes of one key press come together, and a gap this long
// means the press is complete.
constexpr int key_bytes_gap_milliseconds = 25;

std::size_t read_input(char* buffer, std::size_t size, int wait_milliseconds) {
    const int received = dice_read_from_terminal(buffer, size, wait_milliseconds);
    return received < 0 ? 0 : static_cast<std::size_t>(received);
}

// Puts the line discipline back in its editing mode however the pause is left.
class key_mode_guard {
  public:
    key_mode_guard() { dice_set_key_mode(true); }
    key_mode_guard(const key_mode_guard&) = delete;
    key_mode_guard& operator=(const key_mode_guard&) = delete;
    ~key_mode_guard() { dice_set_key_mode(false); }
};

}  // namespace

// The page's terminal is both the input and the output, and clears as a terminal does: all
// this device keeps is what came with a key press.
struct standard_device::platform_state {
    typed_ahead keys_typed_ahead;
};

standard_device::standard_device() : state_(std::make_unique<platform_state>()) {}

standard_device::~standard_device() = default;

bool standard_device::output_is_terminal() const {
    return true;
}

void standard_device::write(std::string_view bytes) {
    dice_write_to_terminal(bytes.data(), bytes.size());
}

// The terminal in the page takes every byte; nothing can fail there.
int standard_device::end_after_output_failure(const output_failed&) {
    return 1;
}

std::size_t standard_device::read(char* buffer, std::size_t size) {
    if (!state_->keys_typed_ahead.empty()) {
        // Read in the pause's mode, these were never echoed: shown now, as the prompt takes
        // them, as on a terminal elsewhere, so that what is answered is seen. The page's
        // terminal always shows what is typed.
        const std::size_t count = state_->keys_typed_ahead.take_line(buffer, size);
        const std::string shown = echo_of({buffer, count});
        dice_write_to_terminal(shown.data(), shown.size());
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
    if (!state_->keys_typed_ahead.empty()) {
        // Typed ahead and not read by anyone yet: like any key typed ahead, it answers the pause.
        key = state_->keys_typed_ahead.take_key();
    } else if (const int received = dice_read_from_terminal(&key, 1, -1); received < 0) {
        // At a pause the input ends only by an interrupt (Ctrl-C, Ctrl-\; Ctrl-D is a key
        // here): the program ends where it is, as a terminal's Ctrl-C ends it, and the screen
        // keeps what it showed.
        throw input_ended{};
    } else if (received != 1) {
        return;
    }
    state_->keys_typed_ahead.read_rest_of_key(
        static_cast<unsigned char>(key), typed_ahead::most_kept,
        [](char* buffer, std::size_t size) {
            return read_input(buffer, size, key_bytes_gap_milliseconds);
        });
}

void standard_device::clear_screen() {
    // The page erases the screen and the scroll-back, as a terminal does on
    // "\x1b[H\x1b[2J\x1b[3J".
    dice_clear_terminal();
}

}  // namespace console
