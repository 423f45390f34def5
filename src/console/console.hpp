#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/device.hpp"

namespace console {

// Thrown by read_number when the input ends where a number should start: no answer can
// ever come, so the dialogue unwinds to its entry and the program ends normally.
class input_ended : public std::runtime_error {
  public:
    input_ended() : std::runtime_error("end of input") {}
};

// Thrown by a device whose output can no longer be written: a disk that is full, a stream
// that is closed, a reader that has gone. The rest of the dialogue would go unseen, so it
// unwinds to the program's entry, which ends the program with the cause said.
class output_failed : public std::runtime_error {
  public:
    output_failed(const std::string& cause, bool reader_gone)
        : std::runtime_error(cause), reader_gone_(reader_gone) {}

    // The output was a pipe whose reader has gone, the one failure a Unix filter meets
    // without a word.
    [[nodiscard]] bool reader_gone() const { return reader_gone_; }

  private:
    bool reader_gone_;
};

// The text written by pause_console before it waits for the key.
inline constexpr std::string_view pause_prompt = "Press any key to continue . . . ";

// The one place where the program touches the console. Output is ordered against input:
// whatever has been written is handed to the device before a read, a pause or a clear.
class console {
  public:
    explicit console(device& target);
    console(const console&) = delete;
    console& operator=(const console&) = delete;
    ~console();

    void write_text(std::string_view text);
    void write_number(std::int64_t value);

    // Takes one whole number from the input stream and leaves everything after it.
    // A word that is no number is consumed up to the next white space and reads as 0.
    // Throws input_ended when the input ends before a number starts.
    std::int32_t read_number();

    void pause_console();
    void clear_console();

    // Hands all pending output to the device. What the device could not take is gone with
    // the output_failed it throws, so nothing is ever written twice.
    void flush();

  private:
    // The next unconsumed input byte, or -1 at the end of input; refills from the device.
    int peek();
    void skip_white_space();
    [[noreturn]] void end_of_input();

    device& target_;
    std::string pending_output_;
    std::string input_;
    std::size_t input_position_ = 0;
    bool input_at_end_ = false;
};

// The decimal form that write_number writes: a minus sign when negative, no fill.
std::string format_number(std::int64_t value);

}  // namespace console
