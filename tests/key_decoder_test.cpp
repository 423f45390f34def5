#include "console/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

namespace {

using console::key_decoder;

// How the decoder finished with a run of bytes that all came at once.
enum class ending {
    complete,     // the last byte of the press ended a key
    needs_a_gap,  // the bytes ran out mid-key: only the pause in typing ends it
};

std::ostream& operator<<(std::ostream& stream, ending value) {
    return stream << (value == ending::complete ? "complete" : "needs_a_gap");
}

struct decoded {
    std::string left_for_answers;
    ending how;
};

// Feeds the bytes as the device does, one at a time; the first always belongs to the press.
decoded decode(const std::string& bytes) {
    key_decoder decoder;
    decoded result{"", ending::complete};
    for (const char byte : bytes) {
        switch (decoder.add(static_cast<unsigned char>(byte))) {
            case key_decoder::verdict::not_part_of_key:
                result.left_for_answers.push_back(byte);
                result.how = ending::complete;
                break;
            case key_decoder::verdict::complete:
                result.how = ending::complete;
                break;
            case key_decoder::verdict::incomplete:
                result.how = ending::needs_a_gap;
                break;
        }
    }
    return result;
}

struct key_case {
    const char* name;
    std::string bytes;             // a press and whatever was typed at once with it
    std::string left_for_answers;  // what of them the answers get
    ending how;
};

class KeyDecoder : public ::testing::TestWithParam<key_case> {};

TEST_P(KeyDecoder, TakesTheWholePressAndLeavesThePlainTypingForTheAnswers) {
    const key_case& row = GetParam();
    const decoded result = decode(row.bytes);
    EXPECT_EQ(result.left_for_answers, row.left_for_answers);
    EXPECT_EQ(result.how, row.how);
}

const std::string digits_after = "12\r";

std::string repeated(const std::string& text, std::size_t times) {
    std::string result;
    for (std::size_t count = 0; count < times; ++count) {
        result += text;
    }
    return result;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoder,
    ::testing::Values(
        // Plain keys are one byte; what follows is the next answer.
        key_case{"letter", "k", "", ending::complete},
        key_case{"digit_then_typed_ahead_digits", "1" + digits_after, digits_after,
                 ending::complete},
        key_case{"enter", "\r", "", ending::complete},
        key_case{"ctrl_d", "\x04", "", ending::complete},
        key_case{"delete_byte", "\x7f", "", ending::complete},
        // Escape alone could still be the start of a sequence: only the gap ends it.
        key_case{"escape_alone", "\x1b", "", ending::needs_a_gap},
        key_case{"alt_with_a_letter", "\x1bx" + digits_after, digits_after, ending::complete},
        key_case{"alt_with_enter", "\x1b\r", "", ending::complete},
        // Control sequences: parameters, intermediates, one final byte, of any length.
        key_case{"arrow_up_then_typed_ahead_digits", "\x1b[A" + digits_after, digits_after,
                 ending::complete},
        key_case{"f5", "\x1b[15~" + digits_after, digits_after, ending::complete},
        key_case{"ctrl_arrow_up", "\x1b[1;5A" + digits_after, digits_after, ending::complete},
        key_case{"intermediate_then_final", "\x1b[2 @1", "1", ending::complete},
        key_case{"parameter_after_an_intermediate", "\x1b[2$1", "1", ending::complete},
        key_case{"broken_by_a_line_break", "\x1b[1\r", "\r", ending::complete},
        key_case{"broken_by_the_end_of_the_bytes", "\x1b[1;", "", ending::needs_a_gap},
        key_case{"forty_three_bytes", "\x1b[" + repeated("1;", 20) + "A" + digits_after,
                 digits_after, ending::complete},
        key_case{"runaway_parameters", "\x1b[" + std::string(5000, '1'), "", ending::needs_a_gap},
        key_case{"runaway_intermediates", "\x1b[" + std::string(5000, ' ') + "~" + digits_after,
                 digits_after, ending::complete},
        key_case{"end_of_a_bracketed_paste", "\x1b[201~" + digits_after, digits_after,
                 ending::complete},
        // The X10 mouse report's three bytes are raw values, digits among them.
        key_case{"x10_mouse_report", "\x1b[M 12" + digits_after, digits_after, ending::complete},
        key_case{"x10_mouse_report_cut_short", "\x1b[M 1", "", ending::needs_a_gap},
        // The 8-bit forms.
        key_case{"eight_bit_control_sequence",
                 "\x9b"
                 "1;5A" +
                     digits_after,
                 digits_after, ending::complete},
        key_case{"eight_bit_introducer_broken_by_enter", "\x9b" + digits_after, "\r",
                 ending::complete},
        key_case{"eight_bit_single_shift", "\x8fP" + digits_after, digits_after, ending::complete},
        // Control strings up to their terminator, whatever they hold.
        key_case{"colour_report_ended_by_bell", "\x1b]11;rgb:0000/0000/0000\x07" + digits_after,
                 digits_after, ending::complete},
        key_case{"string_ended_by_escape_backslash", "\x1b_12 3\x1b\\" + digits_after, digits_after,
                 ending::complete},
        key_case{"eight_bit_string",
                 "\x90"
                 "1$r0m\x9c" +
                     digits_after,
                 digits_after, ending::complete},
        key_case{"string_cut_short", "\x1bP12\r", "", ending::needs_a_gap},
        // The Linux console's F1 to F5: a second "[" and a letter.
        key_case{"linux_console_f1", "\x1b[[A" + digits_after, digits_after, ending::complete},
        key_case{"linux_console_f5", "\x1b[[E", "", ending::complete},
        key_case{"linux_console_broken", "\x1b[[1", "1", ending::complete},
        // SS3, with and without parameters.
        key_case{"ss3_f1", "\x1bOP" + digits_after, digits_after, ending::complete},
        key_case{"ss3_ctrl_f1", "\x1bO5P" + digits_after, digits_after, ending::complete},
        key_case{"ss3_ctrl_f1_with_two_parameters", "\x1bO1;5P" + digits_after, digits_after,
                 ending::complete},
        key_case{"ss3_broken", "\x1bO1\r", "\r", ending::complete},
        // An Escape before a whole sequence is Alt with that key.
        key_case{"alt_arrow_up", "\x1b\x1b[A" + digits_after, digits_after, ending::complete},
        key_case{"alt_f1", "\x1b\x1bOP" + digits_after, digits_after, ending::complete},
        key_case{"alt_f5", "\x1b\x1b[15~1", "1", ending::complete},
        key_case{"alt_escape", "\x1b\x1b", "", ending::needs_a_gap},
        key_case{"alt_escape_then_typed_ahead_digits", "\x1b\x1b" + digits_after, digits_after,
                 ending::complete},
        // UTF-8 characters, whole; broken ones give up the byte that does not fit, unless it
        // cannot be an answer either.
        key_case{"two_byte_character", "\xc3\xa9" + digits_after, digits_after, ending::complete},
        key_case{"three_byte_character", "\xe4\xb8\xad" + digits_after, digits_after,
                 ending::complete},
        key_case{"four_byte_character", "\xf0\x9f\x8e\xb2" + digits_after, digits_after,
                 ending::complete},
        key_case{"alt_with_a_character", "\x1b\xc3\xa9" + digits_after, digits_after,
                 ending::complete},
        key_case{"lone_latin_1_letter", "\xe9" + digits_after, digits_after, ending::complete},
        key_case{"character_cut_short", "\xe4\xb8", "", ending::needs_a_gap},
        key_case{"character_cut_short_by_another", "\xe4\xc3\xa9" + digits_after, digits_after,
                 ending::complete},
        key_case{"continuation_byte_alone", "\x80" + digits_after, digits_after, ending::complete},
        key_case{"byte_that_starts_nothing", "\xff" + digits_after, digits_after, ending::complete},
        key_case{"overlong_lead", "\xc0\x80", "", ending::complete},
        key_case{"overlong_three_bytes", "\xe0\x80\x80" + digits_after, digits_after,
                 ending::complete},
        key_case{"surrogate", "\xed\xa0\x80" + digits_after, digits_after, ending::complete},
        key_case{"beyond_the_last_code_point", "\xf4\x90\x80\x80" + digits_after, digits_after,
                 ending::complete}),
    [](const ::testing::TestParamInfo<key_case>& param_info) {
        return std::string(param_info.param.name);
    });

// One key press that sends several characters or sequences: all of them belong to it, and
// plain ASCII typed or pasted with it in the same burst stays for the answers.
INSTANTIATE_TEST_SUITE_P(
    Bursts, KeyDecoder,
    ::testing::Values(
        key_case{"thumbs_up_with_a_skin_tone", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd" + digits_after,
                 digits_after, ending::complete},
        key_case{"flag", "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7" + digits_after, digits_after,
                 ending::complete},
        key_case{"letter_with_a_combining_accent", "e\xcc\x81" + digits_after, digits_after,
                 ending::complete},
        key_case{"input_method_commit", "\xe3\x81\xaf\xe3\x81\x84" + digits_after, digits_after,
                 ending::complete},
        key_case{"key_then_a_sequence", "k\x1b[A" + digits_after, digits_after, ending::complete},
        key_case{"sequence_then_a_character", "\x1b[A\xc3\xa9" + digits_after, digits_after,
                 ending::complete},
        key_case{"two_mouse_reports", "\x1b[M 12\x1b[M#12" + digits_after, digits_after,
                 ending::complete},
        key_case{"broken_character_then_eight_bit_values", "\xf4\x90\x90" + digits_after,
                 digits_after, ending::complete},
        key_case{"answer_between_two_sequences", "\x1b[A1\r\x1b[B", "1\r", ending::complete},
        key_case{"bracketed_paste_of_an_answer", "\x1b[200~1\r\x1b[201~", "1\r", ending::complete},
        key_case{"character_then_a_digit_then_a_character",
                 "\xc3\xa9"
                 "1\xc3\xa9",
                 "1", ending::complete}),
    [](const ::testing::TestParamInfo<key_case>& param_info) {
        return std::string(param_info.param.name);
    });

}  // namespace
