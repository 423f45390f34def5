#pragma once

#include <cstddef>

namespace console {

// Tells where one key press ends in the bytes a terminal sends for it, so that a pause takes
// the whole key and nothing typed after it. It knows the forms terminals use:
// - a plain byte;
// - a UTF-8 character (a lead byte and its continuation bytes);
// - a control sequence: Escape, "[", parameter bytes 0x30-0x3F, intermediate bytes
//   0x20-0x2F and one final byte 0x40-0x7E (arrows, editing keys, most function keys);
// - the Linux console's function keys, Escape "[" "[" and one letter;
// - SS3: Escape, "O", parameter bytes and one final byte (F1 to F4 and keypad keys in
//   xterm, "ESC O 1 ; 5 P" with a modifier);
// - Escape before any of these, which is how terminals send Alt with the key, and Escape
//   Escape for Alt with Escape itself.
// Nothing here waits or reads: the device feeds it the bytes that follow at once and ends
// the key itself when no further byte comes.
class key_decoder {
public:
    enum class verdict {
        // The byte belongs to the key, and the key may go on.
        incomplete,
        // The byte belongs to the key, and ends it.
        complete,
        // The byte does not belong to the key: the key ended with the byte before, and this
        // one was typed after it.
        not_part_of_key,
    };

    // No real key press is longer; a stream of bytes that still fits the grammar after this
    // many is cut here, so the pause ends after at most one key's worth.
    static constexpr std::size_t longest_key = 32;

    // The next byte of the key; the first call takes the key's first byte, which is always
    // part of it.
    verdict add(unsigned char byte);

private:
    enum class state {
        first_byte,
        after_escape,
        after_two_escapes,
        control_sequence_start,
        control_sequence_parameters,
        control_sequence_intermediates,
        linux_console_key,
        single_shift,
        character_continuation,
    };

    verdict start_character(unsigned char lead);
    verdict continue_character(unsigned char byte);
    verdict after_escape(unsigned char byte);
    verdict after_two_escapes(unsigned char byte);
    verdict in_control_sequence(unsigned char byte);
    verdict in_single_shift(unsigned char byte);

    state state_ = state::first_byte;
    std::size_t length_ = 0;
    // While in a UTF-8 character: continuation bytes still to come, and the range the next
    // one must lie in (narrower than 0x80-0xBF right after some lead bytes).
    int continuation_bytes_left_ = 0;
    unsigned char lowest_continuation_ = 0x80;
    unsigned char highest_continuation_ = 0xbf;
};

}  // namespace console
