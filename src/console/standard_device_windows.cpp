#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/standard_device.hpp"

namespace console {
namespace {

// The C runtime's descriptors, used rather than the console handles so that the streams
// keep their default text mode: "\n" goes out as "\r\n" to a file or pipe, and "\r\n"
// comes in as "\n".
constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr int standard_error = 2;

// A handle is a console only if the console API accepts it: _isatty also says yes to
// the NUL device and other character devices, which have no screen and no keyboard.
bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::GetConsoleMode(handle, &mode) != 0;
}

// The runtime's default reaction to a call on a descriptor that is not open is to end
// the process; a write to a missing output must only be dropped.
void ignore_invalid_parameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int,
                              std::uintptr_t) {}

// Whether a write failed on a pipe whose reader has gone. The runtime says EPIPE for only
// one of the system's codes for it: a pipe closed at the far end gives ERROR_NO_DATA on
// Windows and ERROR_PIPE_NOT_CONNECTED under Wine, which it both turns into EINVAL.
bool is_reader_gone(int error) {
    if (error == EPIPE) {
        return true;
    }
    switch (_doserrno) {
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case ERROR_PIPE_NOT_CONNECTED:
            return true;
        default:
            return false;
    }
}

bool is_modifier_only(WORD virtual_key) {
    switch (virtual_key) {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
            return true;
        default:
            return false;
    }
}

// One key press may put several key records into the queue: a character outside the basic
// plane comes as its two UTF-16 halves (the emoji panel sends each as a key of its own), and
// an input method or a composition hands over all its characters at once. Every character
// of an answer is ASCII, so a queued character at U+0080 or above can never start or
// continue one: it belongs to the key press before it.
constexpr wchar_t first_non_ascii = 0x80;

bool is_high_surrogate(wchar_t character) {
    return character >= 0xD800 && character <= 0xDBFF;
}

// How long a first half waits for its second when that is not queued yet. The two halves
// are sent together and arrive within milliseconds; this only bounds the wait for a
// sender that never delivers the second half, so that no key stops the dialogue.
constexpr ULONGLONG second_half_wait_ms = 250;

// A key that ends a pause: one going down, not a modifier on its own.
bool is_key_press(const INPUT_RECORD& record) {
    return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != 0 &&
           !is_modifier_only(record.Event.KeyEvent.wVirtualKeyCode);
}

// Whether a record queued right behind the pause's key is taken with it: anything that
// never reaches the line the answers are read from (key releases, modifiers, mouse and
// window events) and the characters of the same key press. A key going down that is ASCII,
// or no character at all (arrows, function keys), is a key of its own and stays.
bool goes_with_key(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT) {
        return true;
    }
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    return key.bKeyDown == 0 || is_modifier_only(key.wVirtualKeyCode) ||
           key.uChar.UnicodeChar >= first_non_ascii;
}

// The way the platform's own clear-screen command does it: every cell of the whole buffer,
// the scroll-back too, blanked with the colours in use, and the cursor top left. Escape
// sequences are no way to do it: a host may accept the virtual-terminal mode and still
// show them as text (Wine's console window does), and older hosts have no such mode at
// all, while the buffer calls mean the same on every host. A call that fails leaves the
// screen as it is: the dialogue goes on.
void clear_console_buffer(HANDLE output) {
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    if (::GetConsoleScreenBufferInfo(output, &buffer) == 0) {
        return;
    }
    const auto cells = static_cast<DWORD>(buffer.dwSize.X) * static_cast<DWORD>(buffer.dwSize.Y);
    const COORD top_left{0, 0};
    DWORD written = 0;
    ::FillConsoleOutputCharacterW(output, L' ', cells, top_left, &written);
    ::FillConsoleOutputAttribute(output, buffer.wAttributes, cells, top_left, &written);
    ::SetConsoleCursorPosition(output, top_left);
}

}  // namespace

struct standard_device::platform_state {
    bool input_is_terminal = false;
    bool output_is_terminal = false;
    line_break_boundary line_breaks;
};

standard_device::standard_device() : state_(std::make_unique<platform_state>()) {
    ::_set_invalid_parameter_handler(ignore_invalid_parameter);

    state_->output_is_terminal = is_console(::GetStdHandle(STD_OUTPUT_HANDLE));
    state_->input_is_terminal = is_console(::GetStdHandle(STD_INPUT_HANDLE));
}

standard_device::~standard_device() = default;

bool standard_device::output_is_terminal() const {
    return state_->output_is_terminal;
}

void standard_device::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<unsigned int>(std::min<std::size_t>(bytes.size(), INT_MAX));
        // The system's code is kept only where the runtime maps one: not a stale one, then.
        _doserrno = 0;
        const int written = ::_write(standard_output, bytes.data(), chunk);
        if (written <= 0) {
            // Closed, full or gone: nobody will see the rest of the dialogue.
            const int error = written < 0 ? errno : EIO;
            throw output_failed(std::strerror(error), is_reader_gone(error));
        }
        // In text mode the count is of our bytes, not of the "\r" added before each "\n".
        const std::size_t count = std::min(bytes.size(), static_cast<std::size_t>(written));
        state_->line_breaks.wrote(bytes.substr(0, count));
        bytes.remove_prefix(count);
    }
}

int standard_device::end_after_output_failure(const output_failed& failure) {
    // A reader that has gone is no news on this platform: its tools end without a word.
    if (!failure.reader_gone()) {
        std::string line = "dice: cannot write the output: ";
        line.append(failure.what()).append("\n");
        // Standard error may be gone as well: then the exit status alone tells.
        ::_write(standard_error, line.data(), static_cast<unsigned int>(line.size()));
    }
    return 1;
}

std::size_t standard_device::read(char* buffer, std::size_t size) {
    const auto chunk = static_cast<unsigned int>(std::min<std::size_t>(size, INT_MAX));
    const int received = ::_read(standard_input, buffer, chunk);
    // An input that cannot be read is an input that has ended.
    return received > 0 ? static_cast<std::size_t>(received) : 0;
}

void standard_device::wait_for_key() {
    if (!state_->input_is_terminal) {
        return;
    }
    // Records straight from the console's input queue: the line the number stream reads
    // is never touched, and nothing is echoed. The key-up of the Enter that ended the
    // last answer is still queued, which is why only a key going down counts.
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    INPUT_RECORD record{};
    DWORD count = 0;
    do {
        if (::ReadConsoleInputW(input, &record, 1, &count) == 0) {
            return;  // no keyboard after all: do not wait for ever
        }
    } while (count != 1 || !is_key_press(record));

    // The rest of the key press: only what is queued already, but for the second half of a
    // character, which is sent with the first and must not become a word of the next answer.
    bool second_half_due = is_high_surrogate(record.Event.KeyEvent.uChar.UnicodeChar);
    ULONGLONG deadline = ::GetTickCount64() + second_half_wait_ms;
    for (;;) {
        if (::PeekConsoleInputW(input, &record, 1, &count) == 0) {
            return;
        }
        if (count == 0) {
            const ULONGLONG now = ::GetTickCount64();
            if (!second_half_due || now >= deadline ||
                ::WaitForSingleObject(input, static_cast<DWORD>(deadline - now)) != WAIT_OBJECT_0) {
                return;
            }
            continue;
        }
        if (!goes_with_key(record) || ::ReadConsoleInputW(input, &record, 1, &count) == 0) {
            return;
        }
        if (is_key_press(record)) {
            // Each first half waits for its own second; any other character ends a pair.
            second_half_due = is_high_surrogate(record.Event.KeyEvent.uChar.UnicodeChar);
            deadline = ::GetTickCount64() + second_half_wait_ms;
        }
    }
}

void standard_device::clear_screen() {
    // Where the pauses cannot wait for a key nothing is paged, so erasing the screen would
    // throw away what nobody had the time to read: only the boundary is marked.
    if (!state_->output_is_terminal) {
        write("\f");
        return;
    }
    if (!state_->input_is_terminal) {
        // A console draws a form feed as a character of its own, on the row where the last
        // prompt ended: an empty line between screens marks the boundary instead.
        write(state_->line_breaks.boundary());
        return;
    }
    clear_console_buffer(::GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace console
