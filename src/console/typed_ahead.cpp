#include "console/typed_ahead.hpp"

#include <algorithm>
#include <array>

#include "console/key_decoder.hpp"

namespace console {

char typed_ahead::take_key() {
    const char key = bytes_[position_++];
    if (empty()) {
        bytes_.clear();
        position_ = 0;
    }
    return key;
}

// A key such as an arrow or a non-ASCII letter sends several bytes, and an emoji with its
// skin tone, a flag or an input method's word sends several characters: all of it belongs to
// the one key press, or the rest would turn up as input to the next prompt. Plain ASCII that
// comes in the same burst is kept for the answers, in the order it came.
void typed_ahead::read_rest_of_key(
    unsigned char first, std::size_t most,
    const std::function<std::size_t(char*, std::size_t)>& read_burst) {
    key_decoder decoder;
    decoder.add(first);
    std::array<char, 64> burst{};
    while (size() < most) {
        const std::size_t received = read_burst(burst.data(), burst.size());
        if (received == 0) {
            return;
        }
        for (std::size_t index = 0; index < received; ++index) {
            const char byte = burst[index];
            if (decoder.add(static_cast<unsigned char>(byte)) ==
                key_decoder::verdict::not_part_of_key) {
                add(byte);
            }
        }
    }
}

std::size_t typed_ahead::take_line(char* buffer, std::size_t size) {
    const std::size_t line_end = bytes_.find('\n', position_);
    const std::size_t line_length =
        line_end == std::string::npos ? bytes_.size() - position_ : line_end + 1 - position_;
    const std::size_t count = bytes_.copy(buffer, std::min(size, line_length), position_);
    position_ += count;
    if (empty()) {
        bytes_.clear();
        position_ = 0;
    }
    return count;
}

std::string echo_of(std::string_view typed) {
    constexpr char delete_character = 0x7f;
    std::string shown;
    for (const char character : typed) {
        const auto code = static_cast<unsigned char>(character);
        if (character == '\n' || character == '\t' || (code >= 0x20 && code != delete_character)) {
            shown.push_back(character);
        } else {
            // Control characters as a terminal echoes them: ^@ to ^_, and ^? for Delete.
            shown.push_back('^');
            shown.push_back(static_cast<char>(code ^ 0x40));
        }
    }
    return shown;
}

}  // namespace console
