#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "console/console.hpp"
#include "console/device.hpp"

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
    [[nodiscard]] bool output_is_terminal() const override;

    // Ends the program whose output failed the way the platform's own tools end: by the
    // broken-pipe signal where a reader has gone and that signal would end the program,
    // otherwise with the cause on standard error. Returns the exit status for the process
    // to end with, where it is still alive to do so.
    int end_after_output_failure(const output_failed& failure);

  private:
    // What the platform keeps between calls (which streams are terminals, the keys typed
    // ahead, ...): each platform's source file defines it with only what that platform uses.
    struct platform_state;
    std::unique_ptr<platform_state> state_;
};

// Where a clear is drawn as line breaks (a terminal whose input is piped, so that the pauses
// cannot wait and a form feed would start the next screen where the last prompt ended): an
// empty line between screens, the next one starting at the left edge without an extra empty
// line. Told every write, it knows whether the last byte written ended a line.
class line_break_boundary {
  public:
    void wrote(std::string_view bytes) {
        if (!bytes.empty()) {
            at_line_start_ = bytes.back() == '\n';
        }
    }
    [[nodiscard]] std::string_view boundary() const { return at_line_start_ ? "\n" : "\n\n"; }

  private:
    bool at_line_start_ = true;
};

}  // namespace console
