#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace console {

// Answers that came in the same burst as a pause's key press (typed quickly, or pasted), kept
// for the questions after it. They are handed out as a terminal in line mode hands out what was
// typed: one line at a time. So whichever way a run of answers on separate lines reached the
// program, the next read takes a whole line, and a pause after it takes the first character of
// the line after that, as it would from the terminal itself.
class typed_ahead {
  public:
    // How many bytes a device keeps here at most: a key press is read only while fewer wait,
    // so that a flood held together by its lack of gaps cannot grow this without bound.
    static constexpr std::size_t most_kept = 4096;

    [[nodiscard]] bool empty() const { return position_ == bytes_.size(); }
    [[nodiscard]] std::size_t size() const { return bytes_.size() - position_; }

    void add(char byte) { bytes_.push_back(byte); }

    // Reads the rest of the key press that began with `first` and keeps the answers that came
    // with it. `read_burst` fills a buffer with bytes that follow the press at once and returns
    // their count, 0 when none came within the gap that ends a press (or the input ended).
    // Stops reading once `most` bytes wait here, so that a flood held together by its lack of
    // gaps cannot grow this without bound.
    void read_rest_of_key(unsigned char first, std::size_t most,
                          const std::function<std::size_t(char*, std::size_t)>& read_burst);

    // The key for a pause: the first character waiting. Only where something waits.
    char take_key();

    // Moves into `buffer` the next answers, up to and including the first line end, at most
    // `size` bytes; returns how many.
    std::size_t take_line(char* buffer, std::size_t size);

  private:
    std::string bytes_;
    std::size_t position_ = 0;
};

// What a terminal that echoes input shows for `typed`: line ends, tabs and printable
// characters as they are, any other control character as a caret and a letter (^D, ^?).
std::string echo_of(std::string_view typed);

}  // namespace console
