#include "console/key_decoder.hpp"

namespace console {
namespace {

constexpr unsigned char escape = 0x1b;

bool is_parameter(unsigned char byte) {
    return byte >= 0x30 && byte <= 0x3f;
}
bool is_intermediate(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x2f;
}
bool is_final(unsigned char byte) {
    return byte >= 0x40 && byte <= 0x7e;
}

}  // namespace

key_decoder::verdict key_decoder::add(unsigned char byte) {
    ++length_;
    verdict result = verdict::complete;
    switch (state_) {
        case state::first_byte:
            if (byte == escape) {
                state_ = state::after_escape;
                result = verdict::incomplete;
            } else {
                result = start_character(byte);
            }
            break;
        case state::after_escape:
            result = after_escape(byte);
            break;
        case state::after_two_escapes:
            result = after_two_escapes(byte);
            break;
        case state::control_sequence_start:
            if (byte == '[') {
                state_ = state::linux_console_key;
                result = verdict::incomplete;
            } else {
                result = in_control_sequence(byte);
            }
            break;
        case state::control_sequence_parameters:
        case state::control_sequence_intermediates:
            result = in_control_sequence(byte);
            break;
        case state::linux_console_key:
            result = is_final(byte) ? verdict::complete : verdict::not_part_of_key;
            break;
        case state::single_shift:
            result = in_single_shift(byte);
            break;
        case state::character_continuation:
            result = continue_character(byte);
            break;
    }
    if (result == verdict::incomplete && length_ >= longest_key) {
        return verdict::complete;
    }
    return result;
}

// A byte that starts a key of its own, or the key after an Alt's Escape.
key_decoder::verdict key_decoder::start_character(unsigned char lead) {
    // The ranges of the second byte exclude overlong forms, surrogates and code points past
    // U+10FFFF, so that a broken character gives up the byte that does not fit it.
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
        return verdict::complete;
    }
    state_ = state::character_continuation;
    return verdict::incomplete;
}

key_decoder::verdict key_decoder::continue_character(unsigned char byte) {
    if (byte < lowest_continuation_ || byte > highest_continuation_) {
        return verdict::not_part_of_key;
    }
    lowest_continuation_ = 0x80;
    highest_continuation_ = 0xbf;
    return --continuation_bytes_left_ == 0 ? verdict::complete : verdict::incomplete;
}

key_decoder::verdict key_decoder::after_escape(unsigned char byte) {
    switch (byte) {
        case '[':
            state_ = state::control_sequence_start;
            return verdict::incomplete;
        case 'O':
            state_ = state::single_shift;
            return verdict::incomplete;
        case escape:
            // Alt with Escape, or Alt with a key that itself starts with Escape.
            state_ = state::after_two_escapes;
            return verdict::incomplete;
        default:
            // Alt with a plain key or a character.
            return start_character(byte);
    }
}

key_decoder::verdict key_decoder::after_two_escapes(unsigned char byte) {
    // Only a whole sequence may follow the Alt prefix; anything else is typed after the key.
    if (byte == '[' || byte == 'O') {
        return after_escape(byte);
    }
    return verdict::not_part_of_key;
}

key_decoder::verdict key_decoder::in_control_sequence(unsigned char byte) {
    if (is_final(byte)) {
        return verdict::complete;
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
    return verdict::not_part_of_key;
}

key_decoder::verdict key_decoder::in_single_shift(unsigned char byte) {
    if (is_final(byte)) {
        return verdict::complete;
    }
    return is_parameter(byte) ? verdict::incomplete : verdict::not_part_of_key;
}

}  // namespace console
