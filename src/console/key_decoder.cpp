#include "console/key_decoder.hpp"

namespace console {
namespace {

constexpr unsigned char escape = 0x1b;
constexpr unsigned char bell = 0x07;
// The 8-bit forms of the introducers, which a terminal set to send them uses in place of
// Escape and a letter.
constexpr unsigned char device_control_string = 0x90;
constexpr unsigned char start_of_string = 0x98;
constexpr unsigned char control_sequence_introducer = 0x9b;
constexpr unsigned char single_shift_three = 0x8f;
constexpr unsigned char string_terminator = 0x9c;
constexpr unsigned char operating_system_command = 0x9d;
constexpr unsigned char privacy_message = 0x9e;
constexpr unsigned char application_program_command = 0x9f;

bool is_parameter(unsigned char byte) {
    return byte >= 0x30 && byte <= 0x3f;
}
bool is_intermediate(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x2f;
}
bool is_final(unsigned char byte) {
    return byte >= 0x40 && byte <= 0x7e;
}
bool is_continuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xbf;
}
// The letters after Escape that open a string: OSC, DCS, APC, PM and SOS.
bool opens_control_string(unsigned char byte) {
    return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

}  // namespace

key_decoder::verdict key_decoder::add(unsigned char byte) {
    switch (state_) {
        case state::first_byte:
            return start_key(byte);
        case state::between_keys:
            return next_key_or_answer(byte);
        case state::after_escape:
            return after_escape(byte);
        case state::after_two_escapes:
            return after_two_escapes(byte);
        case state::control_sequence_start:
            if (byte == '[') {
                state_ = state::linux_console_key;
                return verdict::incomplete;
            }
            if (byte == 'M') {
                // X10 mouse reports carry their button and position as three raw bytes.
                state_ = state::mouse_report;
                mouse_bytes_left_ = 3;
                return verdict::incomplete;
            }
            return in_control_sequence(byte);
        case state::control_sequence_parameters:
        case state::control_sequence_intermediates:
            return in_control_sequence(byte);
        case state::mouse_report:
            return --mouse_bytes_left_ == 0 ? key_complete() : verdict::incomplete;
        case state::linux_console_key:
            return is_final(byte) ? key_complete() : next_key_or_answer(byte);
        case state::single_shift:
            return in_single_shift(byte);
        case state::control_string:
            return in_control_string(byte);
        case state::control_string_escape:
            if (byte == '\\') {
                return key_complete();
            }
            // The string was cut off by another sequence, which goes on from its Escape.
            state_ = state::after_escape;
            return after_escape(byte);
        case state::character_continuation:
            return continue_character(byte);
    }
    return verdict::not_part_of_key;
}

key_decoder::verdict key_decoder::start_key(unsigned char byte) {
    if (byte == escape) {
        state_ = state::after_escape;
        return verdict::incomplete;
    }
    if (byte >= 0x80 && byte <= 0x9f) {
        return start_eight_bit_control(byte);
    }
    return start_character(byte);
}

// A byte that starts a key of its own, or the key after an Alt's Escape.
key_decoder::verdict key_decoder::start_character(unsigned char lead) {
    // The ranges of the second byte exclude overlong forms, surrogates and code points past
    // U+10FFFF, so that a broken character gives up the byte that does not fit it.
    lowest_continuation_ = 0x80;
    highest_continuation_ = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        continuation_bytes_left_ = 1;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        continuation_bytes_left_ = 2;
        if (lead == 0xe0) {
            lowest_continuation_ = 0xa0;
        } else if (lead == 0xed) {
            highest_continuation_ = 0x9f;
        }
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        continuation_bytes_left_ = 3;
        if (lead == 0xf0) {
            lowest_continuation_ = 0x90;
        } else if (lead == 0xf4) {
            highest_continuation_ = 0x8f;
        }
    } else {
        // ASCII, a control byte, or a byte that cannot start a character: a key by itself.
        return key_complete();
    }
    state_ = state::character_continuation;
    return verdict::incomplete;
}

key_decoder::verdict key_decoder::start_eight_bit_control(unsigned char byte) {
    switch (byte) {
        case control_sequence_introducer:
            state_ = state::control_sequence_start;
            return verdict::incomplete;
        case single_shift_three:
            state_ = state::single_shift;
            return verdict::incomplete;
        case device_control_string:
        case start_of_string:
        case operating_system_command:
        case privacy_message:
        case application_program_command:
            state_ = state::control_string;
            eight_bit_string_ = true;
            return verdict::incomplete;
        default:
            // Any other C1 control, or a continuation byte without its lead.
            return key_complete();
    }
}

key_decoder::verdict key_decoder::continue_character(unsigned char byte) {
    if (byte < lowest_continuation_ || byte > highest_continuation_) {
        if (is_continuation(byte)) {
            // A continuation byte that this character cannot take: the rest of a broken
            // character, not the 8-bit control that the same value would be on its own.
            in_broken_character_ = true;
            return key_complete();
        }
        return next_key_or_answer(byte);
    }
    lowest_continuation_ = 0x80;
    highest_continuation_ = 0xbf;
    return --continuation_bytes_left_ == 0 ? key_complete() : verdict::incomplete;
}

key_decoder::verdict key_decoder::after_escape(unsigned char byte) {
    if (byte == '[') {
        state_ = state::control_sequence_start;
        return verdict::incomplete;
    }
    if (byte == 'O') {
        state_ = state::single_shift;
        return verdict::incomplete;
    }
    if (byte == escape) {
        // Alt with Escape, or Alt with a key that itself starts with Escape.
        state_ = state::after_two_escapes;
        return verdict::incomplete;
    }
    if (opens_control_string(byte)) {
        state_ = state::control_string;
        eight_bit_string_ = false;
        return verdict::incomplete;
    }
    // Alt with a plain key or a character.
    return start_character(byte);
}

key_decoder::verdict key_decoder::after_two_escapes(unsigned char byte) {
    // Only a whole sequence may follow the Alt prefix.
    if (byte == '[' || byte == 'O') {
        return after_escape(byte);
    }
    return next_key_or_answer(byte);
}

key_decoder::verdict key_decoder::in_control_sequence(unsigned char byte) {
    if (is_final(byte)) {
        return key_complete();
    }
    if (is_intermediate(byte)) {
        state_ = state::control_sequence_intermediates;
        return verdict::incomplete;
    }
    // Parameters come before any intermediate byte, never after one.
    if (is_parameter(byte) && state_ != state::control_sequence_intermediates) {
        state_ = state::control_sequence_parameters;
        return verdict::incomplete;
    }
    return next_key_or_answer(byte);
}

key_decoder::verdict key_decoder::in_single_shift(unsigned char byte) {
    if (is_final(byte)) {
        return key_complete();
    }
    return is_parameter(byte) ? verdict::incomplete : next_key_or_answer(byte);
}

key_decoder::verdict key_decoder::in_control_string(unsigned char byte) {
    if (byte == bell || (eight_bit_string_ && byte == string_terminator)) {
        return key_complete();
    }
    if (byte == escape) {
        state_ = state::control_string_escape;
    }
    return verdict::incomplete;
}

key_decoder::verdict key_decoder::next_key_or_answer(unsigned char byte) {
    if (in_broken_character_ && is_continuation(byte)) {
        return key_complete();
    }
    in_broken_character_ = false;
    // Plain ASCII may be an answer typed ahead; anything else never is.
    if (byte == escape || byte >= 0x80) {
        return start_key(byte);
    }
    state_ = state::between_keys;
    return verdict::not_part_of_key;
}

key_decoder::verdict key_decoder::key_complete() {
    state_ = state::between_keys;
    return verdict::complete;
}

}  // namespace console
