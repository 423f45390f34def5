#pragma once

#include <cstddef>

#include "console/console.hpp"
#include "console/device.hpp"
#include "console/typed_ahead.hpp"

namespace console {

// The platform's own console: the process's standard input and output (and the keyboard
// behind standard input when it is a terminal) on Linux and Windows, the page's terminal in a
// browser. One source file per platform defines it. Only one should exist at a time: it owns
// the console's process-wide set-up (the terminal's modes, the signal handlers).
class standard_device final : public device {
  public:
    standard_device();
    ~standard_device() override;

    void write(std::string_view bytes) override;
    std::size_t read(char* buffer, std::size_t size) override;
    void wait_for_key() override;
    void clear_screen() override;
    [[nodiscard]] bool output_is_terminal() const override { return output_is_terminal_; }

    // Ends the program whose output failed the way the platform's own tools end: by the
    // broken-pipe signal where a reader has gone and that signal would end the program,
    // otherwise with the cause on standard error. Returns the exit status for the process
    // to end with, where it is still alive to do so.
    int end_after_output_failure(const output_failed& failure);

  private:
    bool input_is_terminal_ = false;
    bool output_is_terminal_ = false;
    bool clear_with_escape_sequences_ = false;
    // Whether the last byte written ended a line, so that a screen boundary drawn with line
    // breaks starts the next screen at the left edge without an extra empty line.
    bool output_at_line_start_ = true;
    // Answers read together with a key press: the next reads of the number stream get them
    // first. A press is read only while fewer than `most_typed_ahead` of them wait here, so
    // that a flood held together by its lack of gaps cannot grow this without bound.
    static constexpr std::size_t most_typed_ahead = 4096;
    typed_ahead typed_ahead_;
};

}  // namespace console
