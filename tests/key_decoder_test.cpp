#include "console/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

namespace {

using console::key_decoder;

// How the decoder finished with a run of bytes that all came at once.
enum class ending {
    complete,        // the key's last byte said so
    byte_left_over,  // a byte did not fit: it and everything after it is the next input
    needs_a_gap,     // the bytes ran out mid-key: only the pause in typing ends it
};

std::ostream& operator<<(std::ostream& stream, ending value) {
    switch (value) {
        case ending::complete:
            return stream << "complete";
        case ending::byte_left_over:
            return stream << "byte_left_over";
        case ending::needs_a_gap:
            return stream << "needs_a_gap";
    }
    return stream;
}

struct decoded {
    std::size_t key_length;
    ending how;
};

// Feeds the bytes as the device does: the first always, then one at a time while the key
// goes on.
decoded decode(const std::string& bytes) {
    key_decoder decoder;
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        switch (decoder.add(static_cast<unsigned char>(bytes[index]))) {
            case key_decoder::verdict::complete:
                return {index + 1, ending::complete};
            case key_decoder::verdict::not_part_of_key:
                return {index, ending::byte_left_over};
            case key_decoder::verdict::incomplete:
                break;
        }
    }
    return {bytes.size(), ending::needs_a_gap};
}

struct key_case {
    const char* name;
    std::string bytes;       // the key's bytes, then whatever was typed at once after it
    std::size_t key_length;  // how many of them are the key
    ending how;
};

class KeyDecoder : public ::testing::TestWithParam<key_case> {};

TEST_P(KeyDecoder, TakesTheWholeKeyAndNothingTypedAfterIt) {
    const key_case& row = GetParam();
    const decoded result = decode(row.bytes);
    EXPECT_EQ(result.key_length, row.key_length);
    EXPECT_EQ(result.how, row.how);
}

const std::string digits_after = "12\r";

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyDecoder,
    ::testing::Values(
        // Plain keys are one byte; what follows is the next answer.
        key_case{"letter", "k", 1, ending::complete},
        key_case{"digit_then_typed_ahead_digits", "1" + digits_after, 1, ending::complete},
        key_case{"enter", "\r", 1, ending::complete},
        key_case{"ctrl_d", "\x04", 1, ending::complete},
        key_case{"delete_byte", "\x7f", 1, ending::complete},
        // Escape alone could still be the start of a sequence: only the gap ends it.
        key_case{"escape_alone", "\x1b", 1, ending::needs_a_gap},
        key_case{"alt_with_a_letter", "\x1bx" + digits_after, 2, ending::complete},
        key_case{"alt_with_enter", "\x1b\r", 2, ending::complete},
        // Control sequences: parameters, intermediates, one final byte.
        key_case{"arrow_up_then_typed_ahead_digits", "\x1b[A" + digits_after, 3, ending::complete},
        key_case{"f5", "\x1b[15~" + digits_after, 5, ending::complete},
        key_case{"ctrl_arrow_up", "\x1b[1;5A" + digits_after, 6, ending::complete},
        key_case{"intermediate_then_final", "\x1b[2 @1", 5, ending::complete},
        key_case{"parameter_after_an_intermediate", "\x1b[2$1", 4, ending::byte_left_over},
        key_case{"broken_by_a_line_break", "\x1b[1\r", 3, ending::byte_left_over},
        key_case{"broken_by_the_end_of_the_bytes", "\x1b[1;", 4, ending::needs_a_gap},
        // The Linux console's F1 to F5: a second "[" and a letter.
        key_case{"linux_console_f1", "\x1b[[A" + digits_after, 4, ending::complete},
        key_case{"linux_console_f5", "\x1b[[E", 4, ending::complete},
        key_case{"linux_console_broken", "\x1b[[1", 3, ending::byte_left_over},
        // SS3, with and without parameters.
        key_case{"ss3_f1", "\x1bOP" + digits_after, 3, ending::complete},
        key_case{"ss3_ctrl_f1", "\x1bO5P" + digits_after, 4, ending::complete},
        key_case{"ss3_ctrl_f1_with_two_parameters", "\x1bO1;5P" + digits_after, 6,
                 ending::complete},
        key_case{"ss3_broken", "\x1bO1\r", 3, ending::byte_left_over},
        // An Escape before a whole sequence is Alt with that key.
        key_case{"alt_arrow_up", "\x1b\x1b[A" + digits_after, 4, ending::complete},
        key_case{"alt_f1", "\x1b\x1bOP" + digits_after, 4, ending::complete},
        key_case{"alt_f5", "\x1b\x1b[15~1", 6, ending::complete},
        key_case{"alt_escape", "\x1b\x1b", 2, ending::needs_a_gap},
        key_case{"alt_escape_then_typed_ahead_digits", "\x1b\x1b" + digits_after, 2,
                 ending::byte_left_over},
        // UTF-8 characters, whole; broken ones give up the byte that does not fit.
        key_case{"two_byte_character", "\xc3\xa9" + digits_after, 2, ending::complete},
        key_case{"three_byte_character", "\xe4\xb8\xad" + digits_after, 3, ending::complete},
        key_case{"four_byte_character", "\xf0\x9f\x8e\xb2" + digits_after, 4, ending::complete},
        key_case{"alt_with_a_character", "\x1b\xc3\xa9" + digits_after, 3, ending::complete},
        key_case{"lone_latin_1_letter", "\xe9" + digits_after, 1, ending::byte_left_over},
        key_case{"character_cut_short", "\xe4\xb8", 2, ending::needs_a_gap},
        key_case{"continuation_byte_alone", "\x80" + digits_after, 1, ending::complete},
        key_case{"byte_that_starts_nothing", "\xff" + digits_after, 1, ending::complete},
        key_case{"overlong_lead", "\xc0\x80", 1, ending::complete},
        key_case{"overlong_three_bytes", "\xe0\x80\x80", 1, ending::byte_left_over},
        key_case{"surrogate", "\xed\xa0\x80", 1, ending::byte_left_over},
        key_case{"beyond_the_last_code_point", "\xf4\x90\x80\x80", 1, ending::byte_left_over},
        // A flood that still fits the grammar is cut after the longest key.
        key_case{"endless_parameters", "\x1b[" + std::string(100, '1'), key_decoder::longest_key,
                 ending::complete},
        key_case{"endless_intermediates", "\x1b[" + std::string(100, ' '), key_decoder::longest_key,
                 ending::complete}),
    [](const ::testing::TestParamInfo<key_case>& param_info) {
        return std::string(param_info.param.name);
    });

}  // namespace
