#pragma once

#include <cstddef>

namespace console {

// Tells which of the bytes that a terminal sends at once belong to one key press, so that a
// pause takes the whole press and nothing typed after it. A press is one key and everything
// that arrives with it that can never be an answer: answers are plain ASCII, so the
// characters of an emoji with its skin tone, a flag, a letter with a combining accent or an
// input method's commit all belong to the press, and so do the control sequences that come
// with it. The forms of a key:
// - a plain byte;
// - a UTF-8 character (a lead byte and its continuation bytes), and any byte at 0x80 or above
//   that is no part of one;
// - a control sequence: Escape "[" (or the 8-bit 0x9B), parameter bytes 0x30-0x3F,
//   intermediate bytes 0x20-0x2F and one final byte 0x40-0x7E, of any length;
// - an X10 mouse report: Escape "[" "M" and three bytes of any value;
// - the Linux console's function keys, Escape "[" "[" and one letter;
// - SS3: Escape "O" (or 0x8F), parameter bytes and one final byte;
// - a control string: Escape "]", "P", "_", "^" or "X" (or their 8-bit forms) up to BEL or
//   the string terminator, Escape "\" (or 0x9C after an 8-bit start);
// - Escape before any of these, which is how terminals send Alt with the key, and Escape
//   Escape for Alt with Escape itself.
// Once a key is complete, a byte that follows at once belongs to the press if it starts
// another key that cannot be an answer: Escape or a byte at 0x80 or above. Plain ASCII in
// the same burst is an answer typed with the press (a pasted answer, or one typed quickly):
// it is no part of the press, and the bytes after it may be again.
// Nothing here waits or reads: the device feeds it the bytes that follow at once and ends
// the press itself when no further byte comes, so a runaway sequence ends there too.
class key_decoder {
  public:
    enum class verdict {
        // The byte belongs to the press, and the key it is in may go on.
        incomplete,
        // The byte belongs to the press and ends a key; another may follow at once.
        complete,
        // The byte does not belong to the press: plain ASCII typed with it, for the answers.
        // The press may go on with the next byte.
        not_part_of_key,
    };

    // The next byte of the press; the first call takes its first byte, which is always part
    // of it.
    verdict add(unsigned char byte);

  private:
    enum class state {
        first_byte,
        between_keys,
        after_escape,
        after_two_escapes,
        control_sequence_start,
        control_sequence_parameters,
        control_sequence_intermediates,
        mouse_report,
        linux_console_key,
        single_shift,
        control_string,
        control_string_escape,
        character_continuation,
    };

    verdict start_key(unsigned char byte);
    verdict start_character(unsigned char lead);
    verdict start_eight_bit_control(unsigned char byte);
    verdict continue_character(unsigned char byte);
    verdict after_escape(unsigned char byte);
    verdict after_two_escapes(unsigned char byte);
    verdict in_control_sequence(unsigned char byte);
    verdict in_single_shift(unsigned char byte);
    verdict in_control_string(unsigned char byte);
    // A byte that does not fit the key before it: the start of the next key of the press, or
    // a byte for the answers.
    verdict next_key_or_answer(unsigned char byte);
    verdict key_complete();

    state state_ = state::first_byte;
    // While in a UTF-8 character: continuation bytes still to come, and the range the next
    // one must lie in (narrower than 0x80-0xBF right after some lead bytes).
    int continuation_bytes_left_ = 0;
    unsigned char lowest_continuation_ = 0x80;
    unsigned char highest_continuation_ = 0xbf;
    // Bytes of an X10 mouse report still to come.
    int mouse_bytes_left_ = 0;
    // A control string opened by an 8-bit byte may end with the 8-bit terminator; in one
    // opened by Escape, that byte may be part of a UTF-8 character.
    bool eight_bit_string_ = false;
    // Within the remains of a broken UTF-8 character, whose continuation bytes are no 8-bit
    // controls.
    bool in_broken_character_ = false;
};

}  // namespace console
